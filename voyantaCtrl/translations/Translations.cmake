# Chinese translation of the controller's prompts, included by the plug-in's
# CMakeLists.txt (the generated resource is one of its sources). The .ts
# source is kept in the tree (refresh it with scripts in this folder's
# README); lrelease turns it into a .qm that is compiled into the plug-in as a Qt resource under
# ":/voyanta/i18n/", so that every host can load it by locale:
#   QTranslator t; t.load(QLocale(), "voyantaCtrl", "_", ":/voyanta/i18n");
# A copy is also placed in <build>/share/voyanta/translations and installed.
find_program(VOYANTA_LRELEASE NAMES lrelease lrelease-qt5
  HINTS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)
if(NOT VOYANTA_LRELEASE)
  message(FATAL_ERROR "lrelease not found (Debian: qttools5-dev-tools); scripts/setup installs it")
endif()

set(_ts_files ${CMAKE_CURRENT_LIST_DIR}/voyantaCtrl_zh_CN.ts)
set(_qm_dir ${CMAKE_BINARY_DIR}/share/voyanta/translations)
set(_qm_files)
foreach(ts IN LISTS _ts_files)
  get_filename_component(_base ${ts} NAME_WE)
  set(_qm ${_qm_dir}/${_base}.qm)
  add_custom_command(OUTPUT ${_qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_qm_dir}
    COMMAND ${VOYANTA_LRELEASE} -silent ${ts} -qm ${_qm}
    DEPENDS ${ts}
    COMMENT "lrelease ${_base}.ts"
    VERBATIM)
  list(APPEND _qm_files ${_qm})
endforeach()

# The resource file names the .qm files by their build paths; rcc runs on it
# directly because the .qm files only exist at build time.
set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/voyanta_i18n.qrc)
set(_qrc_body "<RCC>\n  <qresource prefix=\"/voyanta/i18n\">\n")
foreach(qm IN LISTS _qm_files)
  get_filename_component(_name ${qm} NAME)
  string(APPEND _qrc_body "    <file alias=\"${_name}\">${qm}</file>\n")
endforeach()
string(APPEND _qrc_body "  </qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${_qrc} CONTENT "${_qrc_body}")

get_target_property(_rcc Qt5::rcc IMPORTED_LOCATION)
set(_rcc_cpp ${CMAKE_CURRENT_BINARY_DIR}/qrc_voyanta_i18n.cpp)
add_custom_command(OUTPUT ${_rcc_cpp}
  COMMAND ${_rcc} --name voyanta_i18n -o ${_rcc_cpp} ${_qrc}
  DEPENDS ${_qm_files} ${_qrc}
  COMMENT "rcc voyanta_i18n"
  VERBATIM)
set_source_files_properties(${_rcc_cpp} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
# One of the plug-in's objects, so that the static initializer that registers
# the resource is in the plug-in and in every suite that links its objects.
target_sources(voyantaCtrl_objects PRIVATE ${_rcc_cpp})

add_custom_target(voyanta_translations DEPENDS ${_qm_files})
install(FILES ${_qm_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/voyanta/translations)
