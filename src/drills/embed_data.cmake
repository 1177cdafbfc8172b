# Writes the drills' built-in lists (data/drills/*.txt) into a source file,
# so that the program carries them: cmake -DDATA=folder -DOUT=file -P this.
set(lists call_series call_shapes words)
set(out "// Made by embed_data.cmake from data/drills: edit those files.\n")
string(APPEND out "#include \"drills/drill_data.h\"\n\nnamespace kesmo {\n")
foreach(name IN LISTS lists)
  file(READ ${DATA}/${name}.txt text)
  string(APPEND out "\nstd::string_view built_in_${name}_text() {\n  return R\"kesmo_data(${text})kesmo_data\";\n}\n")
endforeach()
string(APPEND out "\n}  // namespace kesmo\n")
file(WRITE ${OUT}.new "${out}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
