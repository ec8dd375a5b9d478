// zova-host's help, written for someone meeting the tool for the first time.
#include "tools/zova_host/usage.h"

#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_host {

namespace {

// Help lines stay under 80 columns: a long list is wrapped at this width, its lines indented.
constexpr size_t kHelpWidth = 79;

// Fills each line greedily and breaks only at spaces, so a comma stays with the name before it. A
// word too long for the width gets a line to itself, uncut. The result always ends in a newline,
// which lets HelpText go on with a fresh line.
std::string Wrapped(const std::string& words, size_t indent) {
  std::string text, line(indent, ' ');
  size_t at = 0;
  while (at < words.size()) {
    size_t space = words.find(' ', at);
    if (space == std::string::npos) space = words.size();
    const std::string word = words.substr(at, space - at);
    // The 1 is the joining space, and a line may be exactly kHelpWidth long. With indent 16, the
    // encoding list reaches 78 columns at "UTF-16BE,"; "UTF-32LE," would make it 88, so it starts
    // the next line. The first test keeps an overlong word from leaving a line of bare indentation
    // before it.
    if (line.size() > indent && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    line += (line.size() > indent ? " " : "") + word;
    // After the last word `space` is words.size(), so `at` ends up one past the size and the loop
    // stops.
    at = space + 1;
  }
  // The loop stores a line only when the next word does not fit, so the last one is still pending
  // here.
  return text + line + "\n";
}

}  // namespace

// Only the encoding names and the environment variable's name are taken from the code that uses
// them, so a new table entry appears here by itself. The defaults, limits and exit codes are plain
// text and have to be edited by hand when the behaviour changes. The literals are not wrapped
// either: the line with kPluginVariable is 77 columns wide with the present name, so a name more
// than two characters longer would pass the width. The indent of 16 given to Wrapped lines the
// names up with the argument descriptions above them. In the printf example the doubled
// backslashes leave \303\251 for the shell's printf, which turns them into the two UTF-8 bytes of
// an accented e.
std::string HelpText() {
  return std::string(
             "zova-host: loads a host plug-in as the host application does, calls its\n"
             "functions, checks its contract.\n"
             "\n"
             "Usage:\n"
             "  zova-host [--plugin FILE] [-v] list\n"
             "  zova-host [--plugin FILE] [-v] call NAME [ARG...]\n"
             "  zova-host [--plugin FILE] [-v] check [--seed N] [--rounds N] [--timeout S]\n"
             "            [--all]\n"
             "  zova-host --help | --version\n"
             "Options go before call's NAME: before or after the command word, in any order;\n"
             "\"--\" ends them. Every word after NAME is an ARG, even one that starts with \"-\".\n"
             "\n"
             "Commands:\n"
             "  list    run the plug-in's entry point and print each registered declaration\n"
             "  call    call the registered function NAME (any case) with ARGs for its\n"
             "          parameters, in order, and write the result's bytes to standard\n"
             "          output, exactly; a nil result exits 1\n"
             "  check   call every function over a seeded corpus in isolated processes and\n"
             "          report each breach of the host's contract (crash, hang, unwritten\n"
             "          bytes, unbalanced references, leaked strings); ends with\n"
             "          \"N passed, M failed\" and exits 0 only when none failed\n"
             "\n"
             "Arguments of call, by the parameter's type in the declaration:\n"
             "  String        TEXT literally, @FILE for a file's bytes (@~/FILE in your\n"
             "                home), @- for standard input, @@TEXT for \"@TEXT\"; a String\n"
             "                parameter left without an argument (and without a default)\n"
             "                reads standard input. Standard input that holds data no\n"
             "                argument reads is an error: pass it as @-, or give </dev/null.\n"
             "  Integer       a decimal 32-bit number, -2147483648 to 2147483647\n"
             "  TextEncoding  nil, a name (any case) or a number such as 0x0600: the tag the\n"
             "                decoders put on their result, whose bytes stay the same.\n"
             "                Names (man zova-host lists their other spellings):\n") +
         Wrapped(KnownTextEncodingList(), 16) +
         "  A parameter left out takes the default written in its declaration.\n"
         "  A file, or standard input of any kind, is read straight into one string; a\n"
         "  host string holds at most 2147483647 bytes, and the input and the result\n"
         "  must fit in this 32-bit host's memory together.\n"
         "\n"
         "Options:\n"
         "  --plugin FILE   the plug-in to load; default: $" +
         kPluginVariable +
         " when set and not\n"
         "                  empty, else the plug-in built or installed beside zova-host\n"
         "  -v              list: each record's words; call: the result's length and\n"
         "                  text encoding, and the host services the call used (on\n"
         "                  standard error); check: one line per function\n"
         "  --seed N        check: seed of the random inputs (default 1)\n"
         "  --rounds N      check: draw the random inputs N times (default 1)\n"
         "  --timeout S     check: seconds a call may take before it hangs (default 5)\n"
         "  --all           check: print every failing call (default: 5 per function)\n"
         "\n"
         "Examples:\n"
         "  zova-host call EncodeBase64 @photo.jpg > photo.b64\n"
         "  zova-host call DecodeBase64 @photo.b64 > photo-again.jpg\n"
         "  zova-host call EncodeBase64 @photo.jpg 0        (one line, no line breaks)\n"
         "  cat photo.jpg | zova-host call EncodeBase64 @- 0\n"
         "  printf 'caf\\303\\251' | zova-host -v call EncodeURLComponent\n"
         "\n"
         "Exit status: 0 done; 1 nil result or failed check; 2 error (usage, files,\n"
         "plug-in loading or crash).\n";
}

// ZOVA_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time. The newline belongs to the text because main writes it out as it stands.
std::string VersionText() { return "zova-host " ZOVA_VERSION "\n"; }

}  // namespace zova_host
