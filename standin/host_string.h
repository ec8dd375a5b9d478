// The stand-in host's string objects: the layout plug-ins read, real reference counts, optional guard pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// Text-encoding values in the host's numbering.
inline constexpr uint32_t kEncodingUTF8 = 0x08000100;
inline constexpr uint32_t kEncodingASCII = 0x0600;
inline constexpr uint32_t kEncodingLatin1 = 0x0201;
inline constexpr uint32_t kEncodingWindowsLatin1 = 0x0500;
inline constexpr uint32_t kEncodingUTF16LE = 0x14000100;
inline constexpr uint32_t kEncodingUTF16BE = 0x10000100;
// A string that carries no text encoding: the host's "unknown".
inline constexpr uint32_t kNoEncoding = 0xFFFF;

// Words 1 and 3 are what plug-ins read (buffer, byte length); the rest is the host's own.
struct HostString {
  uint32_t magic;          // word 0: kStringMagic while the object is a string of this host
  unsigned char* buffer;   // word 1: length-prefix byte, the text, one byte that ends it
  int32_t refCount;        // word 2: references held; 0 once released
  int32_t byteLength;      // word 3: text bytes
  uint32_t encoding;       // text-encoding value, kNoEncoding when none is attached
  uint32_t serial;         // creation order within its host, from 1
  bool madeByPlugin;       // created through the plug-in's ZOVABuildString
  bool guarded;            // its buffer ends right before a PROT_NONE page
  void* mapping;           // the pages or heap block behind the buffer
  size_t mappingBytes;
  // A guarded string's text pages are open while refCount > openAbove. 0 for an ordinary string: open while it
  // lives, closed once released. Strict-lock mode sets it to the references the string's owners hold, so that
  // the text opens (read-only) only while a plug-in holds a lock of its own on it.
  int32_t openAbove;
  int textAccess;          // the protection its text pages have now (PROT_* bits)

  std::string_view Text() const { return {reinterpret_cast<const char*>(buffer + 1), size_t(byteLength)}; }
};
static_assert(sizeof(void*) != 4 || (offsetof(HostString, buffer) == 4 && offsetof(HostString, byteLength) == 12),
              "plug-ins read words 1 and 3 of a host string");

inline constexpr uint32_t kStringMagic = 0x5A535452;  // "ZSTR"

// How new string buffers are laid out.
struct StringLayout {
  bool guardPages = false;      // a PROT_NONE page right after the byte that ends the text
  bool sentinelFill = false;    // strings made without contents start out holding `sentinel`, ending byte too
  unsigned char sentinel = 0xA5;
  size_t endSlack = 0;          // bytes between a guarded string's ending byte and its guard page: a test's way
                                // of starting a text at any address modulo a cache line
};

// Allocates the object and its buffer, with one reference. `contents` nil: sentinel- or zero-filled.
HostString* AllocateString(const char* contents, int32_t length, const StringLayout& layout, uint32_t serial);

// Frees the buffer (a guarded one is unmapped) and the object.
void DestroyString(HostString* string);

// Gives a guarded string's text pages the access its reference count calls for (see openAbove).
void UpdateTextAccess(HostString* string);

// The bytes of a guarded string's mapping before its guard page: its text pages.
size_t TextPageBytes(const HostString* string);

}  // namespace standin
