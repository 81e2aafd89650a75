# `cmake --install` lays out the program, its data and its adapter as the build tree does
# (bin/, share/vellum/ and lib/vellum/, found from the program's own place), plus the
# desktop entry, the icon and the AppStream metadata.
# Run with -DBUILD_DIR=<build tree> -DPREFIX=<empty directory>
# -DDESKTOP_ENTRIES_MODULE=<the desktop-entries module's path under the prefix>.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/vellum
  lib/vellum/mediaremote-adapter.pl
  lib/vellum/MediaRemoteAdapter.framework/mpris-now-playing
  ${DESKTOP_ENTRIES_MODULE}
  lib/vellum/modules/vellum-cover-lookup.so
  share/vellum/IdleMark.png
  share/vellum/icons/hicolor/scalable/apps/vellum-symbolic.svg
  share/icons/hicolor/scalable/apps/vellum-symbolic.svg
  share/applications/app.vellum.Vellum.desktop
  share/metainfo/app.vellum.Vellum.metainfo.xml)
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
  # Each installed resource is where the build tree has it, relative to bin/.
  if(path MATCHES "^(bin|share/vellum|lib/vellum)/" AND NOT EXISTS "${BUILD_DIR}/${path}")
    message(FATAL_ERROR "the build tree has no ${path}")
  endif()
endforeach()
foreach(program bin/vellum lib/vellum/MediaRemoteAdapter.framework/mpris-now-playing)
  execute_process(COMMAND test -x "${PREFIX}/${program}" RESULT_VARIABLE notExecutable)
  if(notExecutable)
    message(FATAL_ERROR "not executable after install: ${program}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
