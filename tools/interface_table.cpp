// Writes the key table of docs/host-interface.md from the binding list and its record table from the function list,
// or checks or rewrites them in place, so that the host implementer's reference always says what the plug-in does.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "host/binding_table.h"
#include "codecs/function_rows.h"

namespace {

// A part of the document written from a list: the text from its opening marker line to its closing one.
struct Section {
  const char* what;  // "key table"
  const char* list;  // "binding list"
  std::string begin, end, text;
};

std::string BeginMarker(const char* list) {
  return std::string("<!-- Generated from ") + list +
         " by zova_interface_table: do not edit by hand. "
         "`cmake --build build --target update_host_interface_doc` rewrites it. -->";
}

// What the bindings with a body of their own do while unanswered (by key), and what the functions computed in
// the plug-in compute (by name).
// Every such row of the binding list needs its note here; the tool refuses to write a table without it.
const std::map<std::string, std::string> kOwnNotes = {
    {"PluginInterpretConstantValue", "locks its argument and returns it"},
    {"CreateInstance", "returns nil; a nil class reference also returns nil without a call"},
    {"GetEventInstance", "returns nil. The service is passed the instance and word 1 of the event record, not the record's address"},
};
const std::map<std::string, std::string> kLocalNotes = {
    {"SetClassConsoleSafe", "sets the bit value 4 (console-safe) in word 20, `flags`, of the class definition"},
    {"ZOVAstringToOSType",
     "the text's first four bytes, padded with spaces, as a little-endian 32-bit value: \"abc\" gives 0x20636261"},
    {"ZOVAGetClassData", "the object's address plus word 4, `dataOffset`, of the class definition"},
    {"ZOVAGetControlData", "the instance's address plus word 15, `dataOffset`, of the control"},
};

std::string Fallback(const zova::BindingRow& row) {
  const std::string result = row.result;
  if (result == "void") return "does nothing";
  if (result == "unsigned char") return "returns false";
  if (result == "double") return "returns 0.0";
  if (result.back() == '*') return "returns nil";
  return "returns 0";
}

// "word" results pass the service's 32-bit result back unchanged; a truth value is its low 8 bits.
std::string Result(const zova::BindingRow& row) {
  const std::string result = row.result;
  if (result == "void") return "none";
  if (result == "unsigned char") return "truth value";
  return "`" + result + "`";
}

bool Note(const std::map<std::string, std::string>& notes, const std::string& name, std::string* note) {
  auto it = notes.find(name);
  if (it == notes.end()) {
    std::fprintf(stderr, "zova_interface_table: no note for %s: add one to tools/interface_table.cpp\n", name.c_str());
    return false;
  }
  *note = it->second;
  return true;
}

bool KeyTables(Section* section) {
  section->what = "key table";
  section->list = "binding list";
  section->begin = BeginMarker("host/binding_list.h");
  section->end = "<!-- End of the generated tables. -->";
  std::ostringstream text;
  size_t keyed = 0, local = 0;
  for (const zova::BindingRow& row : zova::BindingRows()) (row.key ? keyed : local) += 1;
  text << section->begin << "\n\n";
  text << "The plug-in exports " << keyed << " bindings that ask the resolver, one key each, grouped by family:\n\n";
  text << "| Key | Binding | Result | While unanswered |\n|---|---|---|---|\n";
  for (const zova::BindingRow& row : zova::BindingRows()) {
    if (row.key == nullptr) continue;
    std::string fallback = Fallback(row);
    const std::string kind = row.kind;
    if (kind == "Own" && !Note(kOwnNotes, row.key, &fallback)) return false;
    if (kind == "Gated") fallback += "; version-gated (see above)";
    text << "| `\"" << row.key << "\"` | `" << zova::Signature(row) << "` | " << Result(row) << " | " << fallback
         << " |\n";
  }
  text << "\nThe " << local << " functions below are exported too but ask no key: the plug-in computes them.\n\n";
  text << "| Function | Result | Computes |\n|---|---|---|\n";
  for (const zova::BindingRow& row : zova::BindingRows()) {
    if (row.key != nullptr) continue;
    std::string note;
    if (!Note(kLocalNotes, row.name, &note)) return false;
    text << "| `" << zova::Signature(row) << "` | `" << row.result << "` | " << note << " |\n";
  }
  text << "\n" << section->end << "\n";
  section->text = text.str();
  return true;
}

// The six records in registration order, each with the declaration it hands the host.
Section RecordTable() {
  Section section{"record table", "function list", BeginMarker("codecs/function_list.h"),
                  "<!-- End of the generated record table. -->", ""};
  std::ostringstream text;
  text << section.begin << "\n\n| Record | Declaration |\n|---|---|\n";
  for (const zova::FunctionRow& row : zova::FunctionRows()) {
    text << "| `" << row.name << "Method` | `" << row.declaration << "` |\n";
  }
  text << "\n" << section.end << "\n";
  section.text = text.str();
  return section;
}

// Says on standard error where the document's copy of a section first differs from what its list gives.
void ReportDifference(const char* path, const Section& section, const std::string& current) {
  std::istringstream have(current), want(section.text);
  std::string a, b;
  size_t line = 0;
  while (true) {
    ++line;
    const bool moreA = bool(std::getline(have, a)), moreB = bool(std::getline(want, b));
    if (!moreA && !moreB) break;
    if (a != b || moreA != moreB) {
      std::fprintf(stderr, "%s: the generated %s differs from the %s at its line %zu:\n  has:  %s\n"
                   "  list: %s\nRun: cmake --build build --target update_host_interface_doc\n",
                   path, section.what, section.list, line, moreA ? a.c_str() : "(nothing)",
                   moreB ? b.c_str() : "(nothing)");
      break;
    }
  }
}

bool ReadFile(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Section sections[2];
  if (!KeyTables(&sections[0])) return 2;
  sections[1] = RecordTable();
  if (argc == 1) {
    for (const Section& section : sections) std::fputs(section.text.c_str(), stdout);
    return 0;
  }
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  const bool update = argc == 3 && std::strcmp(argv[1], "--update") == 0;
  if (!check && !update) {
    std::fputs("usage: zova_interface_table [--check FILE | --update FILE]\n", stderr);
    return 2;
  }
  std::string document;
  if (!ReadFile(argv[2], &document)) {
    std::fprintf(stderr, "zova_interface_table: cannot read %s\n", argv[2]);
    return 2;
  }
  int status = 0;
  for (const Section& section : sections) {
    const size_t begin = document.find(section.begin);
    const size_t endMarker = document.find(section.end);
    if (begin == std::string::npos || endMarker == std::string::npos || endMarker < begin) {
      std::fprintf(stderr, "zova_interface_table: %s has no generated %s between its two markers\n", argv[2],
                   section.what);
      return 2;
    }
    const size_t end = endMarker + section.end.size() + 1;  // the marker's line break too
    const std::string current = document.substr(begin, end - begin);
    if (current == section.text) continue;
    if (check) {
      ReportDifference(argv[2], section, current);
      status = 1;
    } else {
      document.replace(begin, end - begin, section.text);
    }
  }
  if (update) std::ofstream(argv[2], std::ios::binary) << document;
  return status;
}
