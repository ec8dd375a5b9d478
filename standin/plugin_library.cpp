// dlopen-based plug-in loading, private fresh copies, and the ELF dynamic symbol table read from the file.
#include "standin/plugin_library.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace standin {
namespace {

// Reads a 32-bit ELF plug-in's symbols straight from its file bytes, then maps it with dlopen and
// hands out addresses through dlsym. Load comes first: it parses exports and needed libraries
// before dlopen can run any of the plug-in's code, switches to a temporary copy if asked, and
// keeps the handle that the lookups, Enter and LoadBase work on. Both symbol readers take the same
// path: the whole file into a string, its section table checked against the file size, then the
// entries walked in place, so their pointers hold only while that string lives.
std::string Demangle(const std::string& name) {
  int status = 0;
  // The text comes from malloc, so it goes back through free once copied. A name that does not
  // parse as a mangled one gives a nonzero status and is returned as it stands.
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || text == nullptr) return name;
  std::string result(text);
  std::free(text);
  return result;
}

// The whole file in one read: a plug-in is loaded on every zova-host call, and taking its 600 KB a character
// at a time through a stream iterator was half of what such a call costs besides its work.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  // Opening with `ate` starts at the end, so tellg gives the size at once; reading then needs the
  // seek back to 0.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(size_t(size));
  in.seekg(0);
  return bool(in.read(bytes->data(), std::streamsize(size)));
}

// A 32-bit ELF file's section table, checked to lie in the file.
struct SectionTable {
  const Elf32_Shdr* sections = nullptr;
  int count = 0;
};

// Finds the section table of `file`; returns nil, or what the file is not.
const char* FindSections(const std::string& file, SectionTable* table) {
  // The size test has to come first, since the tests after it read header fields out of these
  // bytes.
  if (file.size() < sizeof(Elf32_Ehdr)) return "not an ELF file";
  const auto* header = reinterpret_cast<const Elf32_Ehdr*>(file.data());
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
  if (header->e_ident[EI_CLASS] != ELFCLASS32) return "not a 32-bit ELF file";
  // An offset of 0 is ELF's mark for no section table. Otherwise the table must end inside the
  // file: 30 headers of 40 bytes at offset 1000 need a file of at least 2200 bytes.
  if (header->e_shoff == 0 || header->e_shoff + size_t(header->e_shnum) * sizeof(Elf32_Shdr) > file.size()) {
    return "no section table";
  }
  table->sections = reinterpret_cast<const Elf32_Shdr*>(file.data() + header->e_shoff);
  table->count = header->e_shnum;
  return nullptr;
}

// Whether a section's contents lie in the file.
bool InFile(const std::string& file, const Elf32_Shdr& section) {
  return section.sh_offset + size_t(section.sh_size) <= file.size();
}

}  // namespace

bool CopyToPrivateFile(const std::string& from, std::string* to, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(from, &bytes)) {
    *error = "cannot read " + from;
    return false;
  }
  char pattern[] = "/tmp/zova-plugin-XXXXXX";
  // mkstemp fills in the X's in place and creates the file, so each copy has its own path and
  // inode. dlopen knows a loaded library by these and would otherwise return the one already
  // there, with its used state.
  int fd = mkstemp(pattern);
  if (fd < 0) {
    *error = "cannot make a private copy of " + from;
    return false;
  }
  bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  *to = pattern;
  if (!ok) *error = "cannot write a private copy of " + from;
  return ok;
}

// Appends to both lists without clearing them; either may be null to leave that kind out.
bool ReadDynamicSymbols(const std::string& path, std::vector<ExportedSymbol>* symbols,
                        std::vector<std::string>* needed, std::string* error) {
  std::string file;
  ReadWholeFile(path, &file);
  auto fail = [&](const char* what) {
    *error = path + ": " + what;
    return false;
  };
  SectionTable table;
  if (const char* notElf = FindSections(file, &table)) return fail(notElf);
  for (int i = 0; i < table.count; ++i) {
    const Elf32_Shdr& section = table.sections[i];
    // sh_link is the index of the string section that holds this section's names. A section whose
    // link or contents fall outside is skipped, not reported, so the result can be true with
    // nothing added.
    if (section.sh_link >= uint32_t(table.count) || !InFile(file, section)) continue;
    const Elf32_Shdr& strings = table.sections[section.sh_link];
    if (!InFile(file, strings)) continue;
    const char* names = file.data() + strings.sh_offset;
    auto name = [&](uint32_t offset) { return offset < strings.sh_size ? std::string(names + offset) : std::string(); };
    if (section.sh_type == SHT_DYNSYM && symbols != nullptr) {
      const auto* table = reinterpret_cast<const Elf32_Sym*>(file.data() + section.sh_offset);
      // A trailing partial entry is dropped: 40 bytes hold two 16-byte symbols.
      for (size_t k = 0; k < section.sh_size / sizeof(Elf32_Sym); ++k) {
        const Elf32_Sym& symbol = table[k];
        // Undefined entries are the plug-in's imports, not its exports.
        if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0) continue;
        const int binding = ELF32_ST_BIND(symbol.st_info);
        if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
        std::string mangled = name(symbol.st_name);
        symbols->push_back({mangled, Demangle(mangled), ELF32_ST_TYPE(symbol.st_info) == STT_FUNC});
      }
    } else if (section.sh_type == SHT_DYNAMIC && needed != nullptr) {
      const auto* entries = reinterpret_cast<const Elf32_Dyn*>(file.data() + section.sh_offset);
      // DT_NULL ends the list, which may be shorter than its section.
      for (size_t k = 0; k < section.sh_size / sizeof(Elf32_Dyn) && entries[k].d_tag != DT_NULL; ++k) {
        if (entries[k].d_tag == DT_NEEDED) needed->push_back(name(entries[k].d_un.d_val));
      }
    }
  }
  return true;
}

bool ReadObjectSymbols(const std::string& path, std::vector<ObjectSymbol>* objects, std::string* error) {
  std::string file;
  SectionTable table;
  if (!ReadWholeFile(path, &file) || FindSections(file, &table) != nullptr) {
    *error = path + ": not a 32-bit ELF file with a section table";
    return false;
  }
  for (int i = 0; i < table.count; ++i) {
    const Elf32_Shdr& section = table.sections[i];
    if (section.sh_type != SHT_SYMTAB || section.sh_link >= uint32_t(table.count)) continue;
    const Elf32_Shdr& strings = table.sections[section.sh_link];
    if (!InFile(file, section) || !InFile(file, strings)) continue;
    const auto* table = reinterpret_cast<const Elf32_Sym*>(file.data() + section.sh_offset);
    for (size_t k = 0; k < section.sh_size / sizeof(Elf32_Sym); ++k) {
      const Elf32_Sym& symbol = table[k];
      // The name offset is tested here because the name is read below without another check.
      if (ELF32_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_shndx == SHN_UNDEF ||
          symbol.st_name >= strings.sh_size) {
        continue;
      }
      objects->push_back({Demangle(file.data() + strings.sh_offset + symbol.st_name), symbol.st_value, symbol.st_size});
    }
    // The first symbol table that passes the checks settles the result, even if it held no data
    // objects.
    return true;
  }
  *error = path + ": no full symbol table (stripped?)";
  return false;
}

// l_addr is the distance between the addresses in the file and those in memory: with a base of
// 0xf7a00000, an object at offset 0x3010 lies at 0xf7a03010. The result is 0 while nothing is
// loaded.
uintptr_t PluginLibrary::LoadBase() const {
  link_map* map = nullptr;
  if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  return map->l_addr;
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, bool freshCopy, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::unique_ptr<PluginLibrary> library(new PluginLibrary);
  library->path_ = path;
  if (!ReadDynamicSymbols(path, &library->exports_, &library->needed_, error)) return nullptr;
  std::string loadPath = path;
  if (freshCopy && !CopyToPrivateFile(path, &loadPath, error)) return nullptr;
  // Clears any older error, so that the text read after a failed dlopen belongs to that call.
  dlerror();
  // RTLD_NOW makes an unresolved function fail here and not in the middle of a call; RTLD_LOCAL
  // keeps the exports out of symbol lookup for libraries loaded later.
  library->handle_ = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The mapping keeps the file's contents alive without its name, but dlopen opens by path, so the
  // name can go only after it.
  if (freshCopy) unlink(loadPath.c_str());
  if (library->handle_ == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    return nullptr;
  }
  return library;
}

PluginLibrary::~PluginLibrary() {
  // Plug-ins have no unload step; their code may still be referenced by the host's records. Stay loaded.
}

void PluginLibrary::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  // Clearing the handle makes a second Unload do nothing.
  handle_ = nullptr;
}

// The old handle has to go first, as dlopen would otherwise return the library still loaded.
// Unlike in Load, `error` must not be null.
bool PluginLibrary::Reload(std::string* error) {
  Unload();
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load " + path_ + ": " + (reason ? reason : "unknown reason");
  }
  return handle_ != nullptr;
}

bool PluginLibrary::Enter(Resolver resolver) {
  auto entry = reinterpret_cast<void (*)(Resolver)>(Symbol("ZOVAPluginMain"));
  if (entry == nullptr) return false;
  entry(resolver);
  return true;
}

void* PluginLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

// dlsym knows only the mangled name, so the match goes through the export list. When several
// symbols demangle alike, as constructor variants do, the first in table order is taken.
void* PluginLibrary::Find(std::string_view demangledName) const {
  for (const ExportedSymbol& symbol : exports_) {
    if (symbol.demangled == demangledName) return Symbol(symbol.mangled.c_str());
  }
  return nullptr;
}

}  // namespace standin
