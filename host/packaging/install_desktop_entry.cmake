# Runs at install time: writes the desktop entry with Exec= set to the executable's absolute
# path under the prefix chosen then (`cmake --install --prefix P` included), quoted as the
# desktop entry format wants when the path holds anything but plain characters.
set(executable "${CMAKE_INSTALL_PREFIX}/${ROTALY_INSTALL_BINDIR}/rotaly-scheduling")
if(NOT IS_ABSOLUTE "${executable}")
  get_filename_component(executable "${executable}" ABSOLUTE)
endif()
if(executable MATCHES "^[A-Za-z0-9/._+-]+$")
  set(ROTALY_DESKTOP_EXEC "${executable}")
else()
  # Inside quotes, ", `, $ and \ take a backslash; the key file format then doubles each one.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${executable}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(ROTALY_DESKTOP_EXEC "\"${quoted}\"")
endif()
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ROTALY_INSTALL_DATADIR}/applications")
configure_file("${ROTALY_DESKTOP_TEMPLATE}" "${folder}/com.rotaly.scheduling.desktop" @ONLY)
message(STATUS "Installing: ${folder}/com.rotaly.scheduling.desktop (Exec=${ROTALY_DESKTOP_EXEC})")
