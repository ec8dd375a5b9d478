# Writes a plug-in's linker version script (cmake -DTEMPLATE=... -DRECORDS=a,b -DOUTPUT=... -P this file): the
# binding layer's template with one line per record in place of its marker line.
file(READ "${TEMPLATE}" text)
string(REPLACE "," ";" records "${RECORDS}")
set(lines "")
foreach(record IN LISTS records)
  string(APPEND lines "${record};\n    ")
endforeach()
string(REGEX REPLACE "\n    $" "" lines "${lines}")
string(REPLACE "@ZOVA_PLUGIN_RECORDS@" "${lines}" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
# Rewritten only when it changed, so that an unchanged list relinks nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
