// A small parser for the declaration texts plug-ins register, enough to call a function as the host does.
#include "standin/declaration.h"

#include <cctype>

namespace standin {
namespace {

// The result is a view into the caller's characters, so it is good only as long as they are. The
// casts matter because isspace is undefined for a negative char.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Dots pass after the first character, so a dotted name such as "A.B" counts as one identifier. An
// empty text fails, which is how the callers catch a missing name or type.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  }
  return true;
}

// Splits "x As T" at its keyword: finds " as " case-insensitively, returns the parts around it.
bool SplitAs(std::string_view text, std::string_view* before, std::string_view* after) {
  // The first match wins. In " x As T " it comes at i = 2: "As" fills 3 and 4, a space stands at
  // 5, and the parts are "x" and "T". Asking for the space at i + 3 keeps a word such as "Assign"
  // from matching.
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (std::isspace(static_cast<unsigned char>(text[i])) && SameName(text.substr(i + 1, 2), "as") &&
        i + 3 < text.size() && std::isspace(static_cast<unsigned char>(text[i + 3]))) {
      *before = Trim(text.substr(0, i));
      *after = Trim(text.substr(i + 4));
      return true;
    }
  }
  return false;
}

// " text ": padding lets a keyword stand first or last. Built by appending (gcc 12 at -O3 misreads the
// inlined operator+ on temporaries as an overlapping copy and, with -Werror, stops the build).
std::string Padded(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + 2);
  padded.push_back(' ');
  padded.append(text);
  padded.push_back(' ');
  return padded;
}

// Returns false in every case, so that a parser can fail and give its reason in one statement;
// with a nil error the reason is dropped.
bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

bool ParseParameter(std::string_view text, Parameter* parameter, std::string* error) {
  std::string_view head = text;
  // The default is cut off before the keyword search, so an " as " inside it cannot be taken for
  // the keyword. "lineWrap As Integer = 76" leaves "lineWrap As Integer" as head and "76" as the
  // default.
  if (size_t equals = text.find('='); equals != std::string_view::npos) {
    head = Trim(text.substr(0, equals));
    std::string_view value = Trim(text.substr(equals + 1));
    if (value.empty()) return Fail(error, "empty default in \"" + std::string(text) + "\"");
    parameter->defaultText = std::string(value);
  }
  // Padding lets the keyword stand first or last: " x As T ".
  const std::string padded = Padded(head);
  std::string_view name, type;
  if (!SplitAs(padded, &name, &type)) {
    return Fail(error, "parameter without \"As\": \"" + std::string(text) + "\"");
  }
  if (!IsIdentifier(name) || !IsIdentifier(type)) {
    return Fail(error, "malformed parameter \"" + std::string(text) + "\"");
  }
  // Both views point into the local padded text, so they must be copied before it goes out of
  // scope.
  parameter->name = std::string(name);
  parameter->type = std::string(type);
  return true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

size_t Declaration::RequiredCount() const {
  size_t required = 0;
  for (size_t i = 0; i < parameters.size(); ++i) {
    // A later parameter without a default overrides earlier defaults: (a, b = 1, c) requires 3,
    // while (a, b = 1) requires 1.
    if (!parameters[i].defaultText) required = i + 1;
  }
  return required;
}

std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error) {
  Declaration declaration;
  size_t open = text.find('(');
  // Searching from the end keeps a closing parenthesis inside a default within the list.
  size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    Fail(error, "no parameter list in \"" + std::string(text) + "\"");
    return std::nullopt;
  }
  std::string_view name = Trim(text.substr(0, open));
  if (!IsIdentifier(name)) {
    Fail(error, "malformed name in \"" + std::string(text) + "\"");
    return std::nullopt;
  }
  declaration.name = std::string(name);
  // Empty parentheses give an empty list, which skips the loop and leaves no parameters.
  std::string_view list = Trim(text.substr(open + 1, close - open - 1));
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = Trim(list.substr(0, comma));
    Parameter parameter;
    if (!ParseParameter(item, &parameter, error)) return std::nullopt;
    declaration.parameters.push_back(std::move(parameter));
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
    // Without this test "(x As T,)" would leave an empty list, end the loop and be accepted.
    if (Trim(list).empty()) {
      Fail(error, "trailing comma in \"" + std::string(text) + "\"");
      return std::nullopt;
    }
  }
  std::string_view tail = Trim(text.substr(close + 1));
  if (!tail.empty()) {
    const std::string padded = Padded(tail);
    std::string_view before, type;
    // Trimming took the space before "As", and the padding gives it back. Text ahead of the
    // keyword is refused.
    if (!SplitAs(padded, &before, &type) || !before.empty() || !IsIdentifier(type)) {
      Fail(error, "malformed result type in \"" + std::string(text) + "\"");
      return std::nullopt;
    }
    declaration.resultType = std::string(type);
  }
  return declaration;
}

}  // namespace standin
