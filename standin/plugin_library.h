// Loads a plug-in as a host does (dlopen), enters it, and lists and finds its exported symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standin/host.h"

namespace standin {

struct ExportedSymbol {
  std::string mangled;    // the symbol as the dynamic table holds it
  std::string demangled;  // as `nm -DC` shows it; the same as `mangled` for an undecorated name
  bool isFunction;        // a function (STT_FUNC) or data
};

class PluginLibrary {
 public:
  // Loads the shared object at `path`. A fresh copy is a private copy of the file, loaded on its own, so that
  // it starts with all of its state as at load (no resolver, empty cache slots) whatever was loaded before.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, bool freshCopy, std::string* error);
  ~PluginLibrary();

  // Unloads the library: the next Load of the same file starts it afresh, at its load state. Nothing of it may be
  // used or referenced after this (a host keeps plug-ins loaded; this is for runs that need a fresh one each time).
  void Unload();
  // Loads it again from where it was loaded (not for a fresh copy, whose file is gone): at its load state, its
  // exports as read before.
  bool Reload(std::string* error);

  // Calls the entry point "ZOVAPluginMain" with `resolver` (the stand-in host's by default). False when the
  // library has no such entry point.
  bool Enter(Resolver resolver = Host::resolver());

  void* Symbol(const char* name) const;                    // dlsym of an exact (possibly mangled) name
  void* Find(std::string_view demangledName) const;        // by its demangled form: "HCallResolver(char const*)"
  const std::vector<ExportedSymbol>& exports() const { return exports_; }  // defined dynamic symbols
  const std::vector<std::string>& needed() const { return needed_; }       // DT_NEEDED libraries
  const std::string& path() const { return path_; }
  // Where the library was loaded: add an ObjectSymbol's offset to find the object.
  uintptr_t LoadBase() const;

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  std::string path_;
  std::vector<ExportedSymbol> exports_;
  std::vector<std::string> needed_;
};

// Writes a private copy of the file at `from` to a new temporary file, whose path goes to `to`; the caller removes
// it. Loaded from there, the plug-in is apart from every other load of it in the process.
bool CopyToPrivateFile(const std::string& from, std::string* to, std::string* error);

// A data object of a shared object's full symbol table: where it lies relative to the load base, and its size.
struct ObjectSymbol {
  std::string demangled;
  uint32_t offset;
  uint32_t size;
};

// Reads the data objects of a 32-bit ELF shared object's full symbol table (.symtab: local objects too, such as
// function-local statics; absent from a stripped file).
bool ReadObjectSymbols(const std::string& path, std::vector<ObjectSymbol>* objects, std::string* error);

// Reads the defined dynamic symbols and the needed libraries of a 32-bit ELF shared object from its file.
bool ReadDynamicSymbols(const std::string& path, std::vector<ExportedSymbol>* symbols,
                        std::vector<std::string>* needed, std::string* error);

}  // namespace standin
