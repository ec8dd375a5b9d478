// The one marker that puts a symbol in the plug-in's export table; everything else is built hidden.
#pragma once

#define ZOVA_EXPORT __attribute__((visibility("default")))
