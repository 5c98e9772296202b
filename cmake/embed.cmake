# Writes a C++ file holding the schema and demo content scripts as string literals.
file(READ ${SCHEMA} schema)
file(READ ${DEMO} demo)
file(WRITE ${OUT} "#include \"database/app_folder.h\"\n\nnamespace orvex::db {\n\n")
file(APPEND ${OUT} "const std::string& schemaScript() {\n    static const std::string text = R\"orvexsql(${schema})orvexsql\";\n    return text;\n}\n\n")
file(APPEND ${OUT} "const std::string& demoContentScript() {\n    static const std::string text = R\"orvexsql(${demo})orvexsql\";\n    return text;\n}\n\n}  // namespace orvex::db\n")
