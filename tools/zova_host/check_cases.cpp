// Call plans: the corpus in the first String parameter; integers, encodings and other strings cycle beside it.
#include "tools/zova_host/check_cases.h"

#include <cstdint>

#include "standin/host_string.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_host {
namespace {

using standin::SameName;
using Kind = PlannedArgument::Kind;

// Integers a plug-in must survive: small counts, the multiples of 4 around a 76-column line, the extremes.
constexpr int32_t kIntegers[] = {76, 0, 1, 2, 3, 4, 5, 7, 8, 77, 79, 80, -1, -4, -5, 1000, INT32_MIN, INT32_MAX, 1 << 20};

// The text encodings a caller passes most, nil first.
const uint32_t kEncodings[] = {0,
                               standin::kEncodingUTF8,
                               standin::kEncodingASCII,
                               standin::kEncodingLatin1,
                               standin::kEncodingWindowsLatin1,
                               standin::kEncodingUTF16LE,
                               standin::kEncodingUTF16BE};

// Every fifth call leaves out the parameters whose defaults stand at the end, as a script may.
constexpr size_t kOmitEvery = 5;

enum class Type { kString, kInteger, kTextEncoding, kUnknown };

Type TypeOf(const standin::Parameter& parameter) {
  if (SameName(parameter.type, "String")) return Type::kString;
  if (SameName(parameter.type, "Integer")) return Type::kInteger;
  if (SameName(parameter.type, "TextEncoding")) return Type::kTextEncoding;
  return Type::kUnknown;
}

}  // namespace

std::optional<std::vector<PlannedCall>> PlanCalls(const standin::Declaration& declaration,
                                                  const std::vector<CorpusInput>& corpus, std::string* reason) {
  const auto& parameters = declaration.parameters;
  std::optional<size_t> primary;
  for (size_t p = 0; p < parameters.size(); ++p) {
    Type type = TypeOf(parameters[p]);
    if (type == Type::kUnknown) {
      *reason = "parameter " + parameters[p].name + " is " + parameters[p].type +
                "; check makes String, Integer and TextEncoding arguments only";
      return std::nullopt;
    }
    if (type == Type::kString && !primary) primary = p;
  }
  // The first of the trailing parameters that all have defaults.
  size_t firstOmittable = parameters.size();
  while (firstOmittable > 0 && parameters[firstOmittable - 1].defaultText) --firstOmittable;

  // Secondary strings: nil, the empty string, and the first short non-empty corpus input.
  const size_t secondaryStrings[] = {0, 1, 2};
  const size_t count = primary ? corpus.size() : std::size(kIntegers) * std::size(kEncodings);
  std::vector<PlannedCall> calls;
  calls.reserve(count);
  for (size_t c = 0; c < count; ++c) {
    PlannedCall call(parameters.size());
    const bool omit = c % kOmitEvery == kOmitEvery - 1;
    for (size_t p = 0; p < parameters.size(); ++p) {
      PlannedArgument& argument = call[p];
      if (omit && p >= firstOmittable) break;  // kOmitted from here on
      // Each parameter walks its own list at its own offset, so that values meet every kind of input.
      const size_t step = c + p;
      switch (TypeOf(parameters[p])) {
        case Type::kString: {
          const size_t input = p == primary ? c : secondaryStrings[step % std::size(secondaryStrings)];
          if (corpus[input].nil) {
            argument.kind = Kind::kNil;
          } else {
            argument.kind = Kind::kString;
            argument.input = input;
          }
          break;
        }
        case Type::kInteger:
          argument.kind = Kind::kInteger;
          argument.integer = kIntegers[step % std::size(kIntegers)];
          break;
        case Type::kTextEncoding:
          argument.encoding = kEncodings[(primary ? step : step / std::size(kIntegers)) % std::size(kEncodings)];
          argument.kind = argument.encoding == 0 ? Kind::kNil : Kind::kTextEncoding;
          break;
        case Type::kUnknown:
          break;
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::string DescribeCall(const standin::Declaration& declaration, const PlannedCall& call,
                         const std::vector<CorpusInput>& corpus) {
  std::string text = declaration.name + "(";
  bool first = true;
  for (const PlannedArgument& argument : call) {
    if (argument.kind == Kind::kOmitted) break;
    text += first ? "" : ", ";
    first = false;
    switch (argument.kind) {
      case Kind::kNil: text += "nil"; break;
      case Kind::kString: text += corpus[argument.input].label; break;
      case Kind::kInteger: text += std::to_string(argument.integer); break;
      case Kind::kTextEncoding: {
        const auto& names = KnownTextEncodings();
        std::string name = DescribeTextEncoding(argument.encoding);
        for (const auto& known : names) {
          if (known.value == argument.encoding) name = known.name;
        }
        text += name;
        break;
      }
      case Kind::kOmitted: break;
    }
  }
  return text + ")";
}

}  // namespace zova_host
