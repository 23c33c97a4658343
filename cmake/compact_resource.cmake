# Writes the text resource IN to OUT without what only a reader of the
# source needs: XML comments (the manifest), "#" comment lines (a form),
# indentation and blank lines. SETUP.exe ships the result, so its resource
# section holds no prose.
#   cmake -DIN=FILE -DOUT=FILE -P compact_resource.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" text "${text}")
string(REGEX REPLACE "\n[ \t]+" "\n" text "\n${text}")
string(REGEX REPLACE "\n#[^\n]*" "" text "${text}")
string(REGEX REPLACE "\n\n+" "\n" text "${text}")
string(REGEX REPLACE "^\n" "" text "${text}")
file(WRITE "${OUT}" "${text}")
