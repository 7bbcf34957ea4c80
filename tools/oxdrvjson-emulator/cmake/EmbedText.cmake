# Turns a text data file into a C++ source that defines one string constant.
# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedText.cmake
file(READ "${INPUT}" text)
if(text MATCHES "\\)EMBED\"")
    message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include \"EmbeddedData.h\"\n\nnamespace emu {\nconst char* const ${SYMBOL} = R\"EMBED(${text})EMBED\";\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
