// A 32-bit plug-in that the loader refuses: it needs a symbol that nothing defines, so dlopen has a reason.
extern "C" void zova_symbol_that_nothing_defines();

extern "C" __attribute__((visibility("default"))) void ZOVAPluginMain(void*) { zova_symbol_that_nothing_defines(); }
