// The host's resolver as the plug-in holds it, and the one place that asks it for a key.
#pragma once

#include "host/zova_types.h"

// Set by the entry point; nil until the host has called it.
ZOVA_EXPORT extern ZOVAResolver gResolver;

// Asks the resolver for a key at every call, with no cache.
ZOVA_EXPORT void* HCallResolver(char const* key);

namespace zova {

// The resolver's answer for a key; nil when there is no resolver yet, so nothing is ever called through nil.
inline void* AskResolver(const char* key) {
  ZOVAResolver resolver = gResolver;
  return resolver ? resolver(key) : nullptr;
}

}  // namespace zova
