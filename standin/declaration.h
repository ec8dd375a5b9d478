// Parses a host-language declaration: "Name(p As Type = default, ...) As Type".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Parameter {
  std::string name;
  std::string type;                        // as written: "String", "Integer", "TextEncoding", ...
  std::optional<std::string> defaultText;  // the default as written after "=", if any
};

struct Declaration {
  std::string name;
  std::vector<Parameter> parameters;
  std::string resultType;  // empty for a method without a result

  // The number of arguments a caller must give: parameters up to the last one without a default.
  size_t RequiredCount() const;
};

// Nullopt, with a reason in *error, when the text is not a declaration. Keywords are case-insensitive.
std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error = nullptr);

// Case-insensitive comparison, as the host language compares names and keywords.
bool SameName(std::string_view a, std::string_view b);

}  // namespace standin
