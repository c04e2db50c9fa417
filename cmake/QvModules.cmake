# The CMake functions that build the system's loadable modules, included
# by the top-level CMakeLists.txt before any folder is added, so that no
# folder depends on the order in which another is added.
#
#   qv_interfaces                     INTERFACE target: the shared headers
#                                     of interfaces/ (segment contract,
#                                     plain C records, runtime-module rows)
#   qv_plugin_module(name dir srcs)   a Qt plug-in module the host loads
#   qv_segment_plugin(name srcs)      a segment plug-in in plugins/
#   qv_ext_library(name srcs)         an extension library in qvext/

add_library(qv_interfaces INTERFACE)
target_include_directories(qv_interfaces INTERFACE ${PROJECT_SOURCE_DIR}/interfaces)

# qv_plugin_module(<target> <directory under the application directory>
# <sources>...): a Qt plug-in module the host loads, "<target>.so" with no
# "lib" prefix and no version (a versioned link would be a second entry),
# built into that directory of the application directory and installed
# there; it exports only Qt's plug-in entry points (segment_plugin.map).
function(qv_plugin_module name dir)
  add_library(${name} MODULE ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE qv_interfaces)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${QV_APP_DIR}/${dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC ON AUTOUIC ON AUTORCC ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/plugins/segment_plugin.map)
  target_link_options(${name} PRIVATE -Wl,--no-undefined
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/plugins/segment_plugin.map)
  install(TARGETS ${name} LIBRARY DESTINATION ${dir})
endfunction()

# qv_segment_plugin(<name> <sources>...): <name>.so in plugins/, with the
# shared helpers of common/.
function(qv_segment_plugin name)
  qv_plugin_module(${name} plugins ${ARGN})
  target_link_libraries(${name} PRIVATE qvcommon Qt6::Core Qt6::Gui Qt6::Widgets)
endfunction()

# qv_ext_library(<name> <sources>...), with <name>.map beside the sources:
# an extension library of "qvext", a module without the "lib" prefix in the
# application directory's qvext/, whose version script exports exactly its
# entry points; -Bsymbolic binds its own references to its own definitions
# whatever other extensions export the same names.  extensions/ holds the
# header the three share (ext_common.h).
function(qv_ext_library name)
  add_library(${name} MODULE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/extensions)
  target_link_libraries(${name} PRIVATE qv_interfaces)
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/${name}.map)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QV_APP_DIR}/qvext
    LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE
    -Wl,-Bsymbolic -Wl,--version-script=${map} -Wl,--no-undefined)
  install(TARGETS ${name} LIBRARY DESTINATION qvext)
endfunction()
