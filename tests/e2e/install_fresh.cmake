# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD=dir -DPREFIX=dir -P install_fresh.cmake: installs the build into an empty prefix.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)
