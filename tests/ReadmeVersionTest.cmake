# The README names the version that CMakeLists.txt sets (the one `vellum --version` and the
# package show), so a new version cannot leave the README behind.
# Run with -DREADME=<README.md> -DVERSION=<the project's version>.
file(READ "${README}" readme)
string(FIND "${readme}" "vellum_${VERSION}_amd64.deb" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md does not name the package of version ${VERSION} (vellum_${VERSION}_amd64.deb)")
endif()
