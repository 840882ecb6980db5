# Builds the Debian package of the build tree into FOLDER and unpacks it into
# FOLDER/root, once for all package tests.
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND cpack --config ${BINARY_DIR}/CPackConfig.cmake -G DEB -B ${FOLDER}
                RESULT_VARIABLE result COMMAND_ERROR_IS_FATAL ANY)
file(GLOB package ${FOLDER}/*.deb)
execute_process(COMMAND dpkg-deb -x ${package} ${FOLDER}/root COMMAND_ERROR_IS_FATAL ANY)
