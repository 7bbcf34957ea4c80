# QML documents of the kitchen terminal: the control kit (QLUI/UIKit,
# QLUI/Shared) and the screens (QLUI/Pages, QLUI/Widgets, QLUI/Features,
# QLUI/Entities).
#
# Included from src/vl4App/CMakeLists.txt. Appends to:
#   VL_QML_FILES       the kit's QML documents, relative to src/vl4App
#   VL_QML_SINGLETONS  the singletons among them (already marked as such)
#   VL_RESOURCES       icons and font, absolute paths (see vl_qlui_add_resources)
# and defines vl_qlui_add_resources(<target>), which puts the icons at
# qrc:/icons/... and the font's weights at qrc:/fonts/Onest/ of <target>
# (Onest.ttf, Onest-Medium.ttf, Onest-SemiBold.ttf, Onest-Bold.ttf, and the
# licence OFL.txt).

set(VL_QLUI_APP_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
get_filename_component(VL_QLUI_APP_DIR "${VL_QLUI_APP_DIR}" ABSOLUTE)

file(GLOB _vl_qlui_qml CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/UIKit/*.qml"
    "${CMAKE_CURRENT_LIST_DIR}/Shared/*.qml"
    "${CMAKE_CURRENT_LIST_DIR}/Pages/*.qml"
    "${CMAKE_CURRENT_LIST_DIR}/Widgets/*.qml"
    "${CMAKE_CURRENT_LIST_DIR}/Features/*.qml"
    "${CMAKE_CURRENT_LIST_DIR}/Entities/*.qml")
list(SORT _vl_qlui_qml)

set(_vl_qlui_singleton_names Theme DpiSettings Utils LanguageKeyboard DeviceSettingFields)

foreach(_file IN LISTS _vl_qlui_qml)
    file(RELATIVE_PATH _rel "${VL_QLUI_APP_DIR}" "${_file}")
    list(APPEND VL_QML_FILES "${_rel}")
    get_filename_component(_name "${_file}" NAME_WE)
    if(_name IN_LIST _vl_qlui_singleton_names)
        list(APPEND VL_QML_SINGLETONS "${_rel}")
    endif()
endforeach()
set_source_files_properties(${VL_QML_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

# Icons drawn for the kit and the screens (with their subfolders, such as
# logo/ and connect/), and the screens' background picture.
file(GLOB_RECURSE VL_QLUI_ICON_FILES CONFIGURE_DEPENDS
    "${VL_QLUI_APP_DIR}/resources/icons/*.svg"
    "${VL_QLUI_APP_DIR}/resources/icons/*.png")
list(SORT VL_QLUI_ICON_FILES)
list(APPEND VL_RESOURCES ${VL_QLUI_ICON_FILES})

# The interface font is Onest, fetched from the npm registry by
# tools/install-deps.sh (tools/fetch-font.sh) into .deps/fonts/onest/: one file
# per weight the screens ask for (Onest.ttf is the Regular), copied into the
# build tree with the licence beside them and bundled; never kept in the
# repository. Without them the build stops: the interface is never built with
# another font, or with a weight drawn from another, in their place.
set(VL_QLUI_FONT_DIR "${PROJECT_SOURCE_DIR}/.deps/fonts/onest" CACHE PATH
    "Folder holding the interface font's files (Onest.ttf, Onest-Medium.ttf, ...) and its licence OFL.txt")
set(VL_QLUI_FONT_BASE "${CMAKE_BINARY_DIR}/qlui-fonts")
set(_vl_qlui_font_names Onest.ttf Onest-Medium.ttf Onest-SemiBold.ttf Onest-Bold.ttf OFL.txt)
set(VL_QLUI_FONT_FILES "")
foreach(_name IN LISTS _vl_qlui_font_names)
    if(NOT EXISTS "${VL_QLUI_FONT_DIR}/${_name}")
        message(FATAL_ERROR "The interface font's file ${VL_QLUI_FONT_DIR}/${_name} is missing: "
                            "run tools/install-deps.sh (make deps), which fetches the font with npm.")
    endif()
    configure_file("${VL_QLUI_FONT_DIR}/${_name}" "${VL_QLUI_FONT_BASE}/fonts/Onest/${_name}" COPYONLY)
    list(APPEND VL_QLUI_FONT_FILES "${VL_QLUI_FONT_BASE}/fonts/Onest/${_name}")
endforeach()
list(APPEND VL_RESOURCES ${VL_QLUI_FONT_FILES})

function(vl_qlui_add_resources target)
    qt_add_resources(${target} "${target}_qlui_icons"
        PREFIX "/"
        BASE "${VL_QLUI_APP_DIR}/resources"
        FILES ${VL_QLUI_ICON_FILES})
    qt_add_resources(${target} "${target}_qlui_fonts"
        PREFIX "/"
        BASE "${VL_QLUI_FONT_BASE}"
        FILES ${VL_QLUI_FONT_FILES})
endfunction()
