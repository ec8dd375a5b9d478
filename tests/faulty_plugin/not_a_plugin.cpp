// A 32-bit shared object that loads but has no entry point ZOVAPluginMain: no plug-in of this host.
extern "C" __attribute__((visibility("default"))) int ZovaSomethingElse() { return 1; }
