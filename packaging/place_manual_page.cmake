# Build step: a manual page from man/ put in the build folder with the data folder of this
# install in place of that of a /usr install, then gzipped as Debian ships manual pages.
# Run as cmake -D page=SOURCE -D placed=OUTPUT -D data_dir=FOLDER -P place_manual_page.cmake.
file(READ ${page} text)
string(REPLACE "/usr/share/dosdeck" "${data_dir}" text "${text}")
file(WRITE ${placed} "${text}")
execute_process(COMMAND gzip -9 -n -f -k ${placed} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${placed}")
endif()
