// The resolver global and the uncached lookup that the plug-in exports beside its bindings.
#include "host/resolver.h"

ZOVAResolver gResolver = nullptr;

void* HCallResolver(char const* key) { return zova::AskResolver(key); }
