// zova-host's help, written for someone meeting the tool for the first time.
#include "tools/zova_host/usage.h"

#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_host {

// Builds the texts that main writes to standard output for the help and version commands before it
// returns kExitOk. The help is mostly fixed text, with two values taken from the code that uses
// them: the encoding names from the lookup table and the plug-in variable's name from the plug-in
// search. Those two follow a change by themselves. Everything else, such as option defaults,
// number ranges and exit statuses, is plain wording that has to be edited by hand when the
// behaviour changes. Neither function keeps state, and each call returns a new string.
std::string HelpText() {
  // Neighbouring literals are joined as they stand, so each output line carries its own "\n"; a
  // "+" appears only around a value put in at run time. The "$" that ends one literal joins the
  // variable's name to read "$ZOVA_PLUGIN". Backslashes in the printf example are doubled so that
  // the user sees \303\251, which the shell's printf turns into the two UTF-8 bytes of an accented
  // e.
  return std::string(
             "zova-host: loads a host plug-in as the host application does, calls its functions, checks its contract.\n"
             "\n"
             "Usage:\n"
             "  zova-host [--plugin FILE] [-v] list\n"
             "  zova-host [--plugin FILE] [-v] call NAME [ARG...]\n"
             "  zova-host [--plugin FILE] [-v] check [--seed N] [--rounds N] [--timeout SECONDS] [--all]\n"
             "  zova-host --help | --version\n"
             "Options may stand before or after the command, in any order; \"--\" ends them. Every word after\n"
             "call's NAME is an ARG, even one that starts with \"-\".\n"
             "\n"
             "Commands:\n"
             "  list    run the plug-in's entry point and print each registered declaration, one a line\n"
             "  call    call the registered function NAME (any case) with ARGs for its parameters, in order,\n"
             "          and write the result's bytes to standard output, exactly; a nil result exits 1\n"
             "  check   call every function over a seeded corpus in isolated processes and report each breach of\n"
             "          the host's contract (crash, hang, unwritten bytes, unbalanced references, leaked strings);\n"
             "          ends with \"N passed, M failed\" and exits 0 only when none failed\n"
             "\n"
             "Arguments of call, by the parameter's type in the declaration:\n"
             "  String        TEXT literally, @FILE for a file's bytes, @- for standard input, @@TEXT for \"@TEXT\";\n"
             "                a String parameter left without an argument (and without a default) reads standard input\n"
             "  Integer       a decimal 32-bit number, -2147483648 to 2147483647\n"
             "  TextEncoding  nil, a name (any case) or a number such as 0x0600; names: ") +
         KnownTextEncodingList() +
         "\n"
         "  A parameter left out takes the default written in its declaration, as the host does.\n"
         "  A regular file is read at its size, straight into the string; a host string holds at most\n"
         "  2147483647 bytes, and the file and the result must fit in this 32-bit host's memory together.\n"
         "\n"
         "Options:\n"
         "  --plugin FILE   the plug-in to load; default: $" +
         kPluginVariable +
         ", else the plug-in built or installed beside zova-host\n"
         "  -v              list: each record's words; call: the result's length and text encoding, and the host\n"
         "                  services the call used (on standard error); check: one line per function\n"
         "  --seed N        check: seed of the random inputs (default 1)\n"
         "  --rounds N      check: draw the random inputs N times (default 1)\n"
         "  --timeout S     check: seconds a call may take before it counts as hanging (default 5)\n"
         "  --all           check: print every failing call (default: the first 5 of each function)\n"
         "\n"
         "Examples:\n"
         "  zova-host call EncodeBase64 @photo.jpg > photo.b64\n"
         "  zova-host call DecodeBase64 @photo.b64 > photo-again.jpg\n"
         "  zova-host call EncodeBase64 @photo.jpg 0          (one line, no line breaks)\n"
         "  printf 'caf\\303\\251' | zova-host -v call EncodeURLComponent\n"
         "\n"
         "Exit status: 0 done; 1 nil result or failed check; 2 error (usage, files, plug-in loading or crash).\n";
}

// ZOVA_VERSION must be a string literal, since it is joined to its neighbours at compile time. The
// newline is included because WriteOut adds none.
std::string VersionText() { return "zova-host " ZOVA_VERSION "\n"; }

}  // namespace zova_host
