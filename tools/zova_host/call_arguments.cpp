// Argument mapping: String from text, @FILE, @- or standard input; Integer from decimal; TextEncoding by name.
#include "tools/zova_host/call_arguments.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cctype>
#include <cstdlib>

#include "tools/zova_host/failure.h"
#include "tools/zova_host/input_bytes.h"
#include "tools/zova_host/quoted_text.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_host {
namespace {

using standin::Argument;
using standin::Parameter;
using standin::SameName;

// A literal this long or shorter is shown whole by -v.
constexpr size_t kShownLiteral = 40;

// A leading "~/" is the home directory, as the shell would have made it had "@" not stood before it.
std::string ExpandHome(const std::string& path) {
  if (path.compare(0, 2, "~/") != 0) return path;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home + path.substr(1) : path;
}

bool NamesAFile(const std::string& text) {
  struct stat status {};
  return !text.empty() && stat(text.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

class Mapper {
 public:
  Mapper(const standin::Registration& function, const std::vector<std::string>& texts, standin::Host& host)
      : function_(function), texts_(texts), host_(host) {}

  [[noreturn]] void Fail(const std::string& reason) const {
    std::string rule;
    for (const std::string& text : texts_) {
      if (!LooksLikeOption(text)) continue;
      rule = "\n" + QuoteBytes(text) +
             " stands after the function's name, where every word is an argument; options go before the name.";
      break;
    }
    throw Failure(reason + "\n  " + function_.declarationText + rule);
  }

  // `typed`: the text came from the command line, not from a default of the declaration.
  Argument String(const Parameter& parameter, const std::string& text, bool typed, std::string* description) {
    standin::HostString* string = nullptr;
    if (text == "@-") {
      string = Stdin(parameter);
      *description = Count(string) + " from standard input";
    } else if (text.compare(0, 2, "@@") == 0) {
      string = Literal(text.substr(1), description);
    } else if (!text.empty() && text[0] == '@') {
      const std::string path = ExpandHome(text.substr(1));
      string = ReadFileString(path, host_);
      *description = Count(string) + " from " + ShowText(path);
    } else {
      if (typed && NamesAFile(text)) {
        notes_.push_back(ShowText(text) + " names a file, but was taken as text; write @" + ShowText(text) +
                         " for the file's bytes");
      }
      string = Literal(text, description);
    }
    return Argument::Of(string);
  }

  Argument Integer(const Parameter& parameter, const std::string& text, std::string* description) const {
    // Decimal only, with an optional sign; anything else is a mistake worth naming.
    std::string_view digits = text;
    // from_chars accepts a minus sign but no plus sign, so a leading plus is removed first.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up the text: "12x" stops at the x and is refused, as are "" and a lone
    // "-".
    const bool whole = !digits.empty() && end == digits.data() + digits.size() && (digits[0] != '-' || digits.size() > 1);
    if (!whole || (status != std::errc() && status != std::errc::result_out_of_range)) {
      Fail(parameter.name + " takes an Integer (a decimal number), not " + QuoteBytes(text));
    }
    // from_chars consumes the digits of a number too large for 64 bits, so such a text counts as
    // whole and is reported here as out of range, not as no number. 2147483648 fits 64 bits and is
    // caught by the comparison with INT32_MAX.
    if (status == std::errc::result_out_of_range || value < INT32_MIN || value > INT32_MAX) {
      Fail(parameter.name + " takes an Integer from -2147483648 to 2147483647; " + text + " is out of range");
    }
    *description = std::to_string(value);
    return Argument::Of(int32_t(value));
  }

  Argument Encoding(const Parameter& parameter, const std::string& text, std::string* description) const {
    if (SameName(text, "nil")) {
      *description = "nil";
      return Argument::Nil();
    }
    // The value is looked up before the host is asked for an encoding, so an unknown name creates
    // nothing there.
    std::optional<uint32_t> value = TextEncodingValue(text);
    if (!value) {
      Fail(parameter.name + " takes a TextEncoding: nil, a number such as 0x0600, or one of " +
           KnownTextEncodingList() + "; not " + QuoteBytes(text));
    }
    *description = DescribeTextEncoding(*value);
    return Argument::Of(host_.NewTextEncoding(*value));
  }

  standin::HostString* Stdin(const Parameter& parameter) {
    if (stdinTakenBy_) {
      Fail("standard input is read once, for " + *stdinTakenBy_ + "; it cannot be read again for " + parameter.name);
    }
    stdinTakenBy_ = parameter.name;
    return ReadStandardInputString(host_);
  }
  bool ReadsStandardInput() const { return stdinTakenBy_.has_value(); }
  std::vector<std::string>& notes() { return notes_; }

 private:
  static std::string Count(const standin::HostString* string) {
    return std::to_string(string->byteLength) + (string->byteLength == 1 ? " byte" : " bytes");
  }
  standin::HostString* Literal(const std::string& bytes, std::string* description) {
    standin::HostString* string = host_.NewString(bytes);
    if (string == nullptr) {
      throw Failure("this 32-bit host could not hold an argument of " + std::to_string(bytes.size()) + " bytes");
    }
    *description = bytes.size() > kShownLiteral ? Count(string) + " of text" : QuoteBytes(bytes);
    return string;
  }

  const standin::Registration& function_;
  const std::vector<std::string>& texts_;
  standin::Host& host_;
  std::optional<std::string> stdinTakenBy_;
  std::vector<std::string> notes_;
};

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

bool LooksLikeOption(const std::string& text) {
  const std::string name = text.substr(0, text.find('='));
  for (const char* option : {"-v", "--verbose", "--plugin", "-h", "--help", "--version", "--seed", "--rounds",
                             "--timeout", "--all"}) {
    if (name == option) return true;
  }
  // An option of some other tool ("--wrap=76", "-w"): a dash, or two, before a letter. A number ("-1") or a lone
  // dash is none.
  const size_t dashes = text.compare(0, 2, "--") == 0 ? 2 : text.compare(0, 1, "-") == 0 ? 1 : 0;
  return dashes > 0 && text.size() > dashes && std::isalpha(static_cast<unsigned char>(text[dashes]));
}

MappedArguments MapArguments(const standin::Registration& function, const std::vector<std::string>& texts,
                             standin::Host& host) {
  Mapper mapper(function, texts, host);
  if (!function.declaration) mapper.Fail("the declaration does not parse: " + function.parseError);
  const standin::Declaration& declaration = *function.declaration;
  const std::vector<Parameter>& parameters = declaration.parameters;
  if (texts.size() > parameters.size()) {
    mapper.Fail(declaration.name + " takes at most " + Plural(parameters.size(), "argument") + ", not " +
                std::to_string(texts.size()) + ":");
  }
  if (!SameName(declaration.resultType, "String")) {
    mapper.Fail(declaration.name + " returns " + (declaration.resultType.empty() ? "nothing" : declaration.resultType) +
                "; zova-host calls functions that return a String");
  }

  // Parameters from the first one left out up to the last one without a default need an argument here: a
  // String one reads standard input, one with a default gets it. The host gives the rest their defaults.
  size_t lastRequired = 0;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (!parameters[i].defaultText) lastRequired = i + 1;
  }
  MappedArguments mapped;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    const bool isString = SameName(parameter.type, "String");
    const bool isInteger = SameName(parameter.type, "Integer");
    const bool isEncoding = SameName(parameter.type, "TextEncoding");
    if (!isString && !isInteger && !isEncoding) {
      mapper.Fail(parameter.name + " is " + parameter.type +
                  ", which zova-host cannot pass (it passes String, Integer and TextEncoding):");
    }
    std::string text;
    std::string suffix;
    if (i < texts.size()) {
      text = texts[i];
    } else if (parameter.defaultText) {
      suffix = " by default";
      if (i >= lastRequired) {
        mapped.descriptions.push_back(parameter.name + " As " + parameter.type + " = " + *parameter.defaultText + suffix);
        continue;
      }
      text = *parameter.defaultText;
      // A String default is written as a quoted literal.
      if (isString && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        if (!text.empty() && text[0] == '@') text.insert(0, "@");  // "@@..." is the literal "@..."
      }
    } else if (isString) {
      text = "@-";
    } else {
      mapper.Fail(declaration.name + " needs an argument for " + parameter.name + " (" + parameter.type + "):");
    }
    std::string description;
    mapped.arguments.push_back(isString    ? mapper.String(parameter, text, i < texts.size(), &description)
                               : isInteger ? mapper.Integer(parameter, text, &description)
                                           : mapper.Encoding(parameter, text, &description));
    mapped.descriptions.push_back(parameter.name + " As " + parameter.type + " = " + description + suffix);
  }
  mapped.readsStandardInput = mapper.ReadsStandardInput();
  mapped.notes = std::move(mapper.notes());
  return mapped;
}

}  // namespace zova_host
