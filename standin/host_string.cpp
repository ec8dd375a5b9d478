// Allocation of stand-in host strings, with a guard page behind the buffer when asked for.
#include "standin/host_string.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace standin {

HostString* AllocateString(const char* contents, int32_t length, const StringLayout& layout, uint32_t serial) {
  if (length < 0) return nullptr;
  auto* string = new HostString{};
  string->magic = kStringMagic;
  string->refCount = 1;
  string->byteLength = length;
  string->encoding = kNoEncoding;
  string->serial = serial;
  // Prefix byte + text + ending byte.
  const size_t bufferBytes = size_t(length) + 2;
  if (layout.guardPages) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (bufferBytes + page - 1) / page;
    string->mappingBytes = (dataPages + 1) * page;
    void* base = mmap(nullptr, string->mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      delete string;
      return nullptr;
    }
    mprotect(static_cast<char*>(base) + dataPages * page, page, PROT_NONE);
    string->mapping = base;
    string->buffer = static_cast<unsigned char*>(base) + dataPages * page - bufferBytes;
    string->guarded = true;
    string->textAccess = PROT_READ | PROT_WRITE;
  } else {
    string->mappingBytes = bufferBytes;
    string->mapping = std::malloc(bufferBytes);
    if (string->mapping == nullptr) {
      delete string;
      return nullptr;
    }
    string->buffer = static_cast<unsigned char*>(string->mapping);
  }
  string->buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  unsigned char* text = string->buffer + 1;
  if (contents != nullptr) {
    std::memcpy(text, contents, size_t(length));
    text[length] = 0;
  } else if (layout.sentinelFill) {
    std::memset(text, layout.sentinel, size_t(length) + 1);
  } else {
    std::memset(text, 0, size_t(length) + 1);
  }
  return string;
}

size_t TextPageBytes(const HostString* string) {
  return string->guarded ? string->mappingBytes - size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void UpdateTextAccess(HostString* string) {
  if (!string->guarded) return;
  const bool open = string->refCount > string->openAbove;
  const bool strict = string->openAbove > 0;
  const int access = !open ? PROT_NONE : strict ? PROT_READ : PROT_READ | PROT_WRITE;
  if (access == string->textAccess) return;
  mprotect(string->mapping, TextPageBytes(string), access);
  string->textAccess = access;
}

void DestroyString(HostString* string) {
  if (string == nullptr) return;
  if (string->guarded) {
    munmap(string->mapping, string->mappingBytes);
  } else {
    std::free(string->mapping);
  }
  string->magic = 0;
  delete string;
}

}  // namespace standin
