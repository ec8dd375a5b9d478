// Which copy of the plug-in this test program tests: the one path compiled into each program on its own.
#include "plugin_fixture.h"

namespace zova_test {

const char* PluginPath() { return ZOVA_PLUGIN_PATH; }

}  // namespace zova_test
