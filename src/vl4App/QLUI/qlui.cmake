# QML documents of the kitchen terminal: the control kit (QLUI/UIKit,
# QLUI/Shared) and the screens (QLUI/Pages, QLUI/Widgets, QLUI/Features,
# QLUI/Entities).
#
# Included from src/vl4App/CMakeLists.txt. Appends to:
#   VL_QML_FILES       the kit's QML documents, relative to src/vl4App
#   VL_QML_SINGLETONS  the singletons among them (already marked as such)
#   VL_RESOURCES       icons and font, absolute paths (see vl_qlui_add_resources)
# and defines vl_qlui_add_resources(<target>), which puts the icons at
# qrc:/icons/... and the font at qrc:/fonts/Inter/Inter.ttf of <target>.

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

# The interface font is the system's Inter (package fonts-inter-variable),
# copied into the build tree and bundled; it is never kept in the repository.
set(VL_QLUI_FONT_SOURCE "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf" CACHE FILEPATH
    "Variable TrueType font bundled as the interface font")
set(VL_QLUI_FONT_BASE "${CMAKE_BINARY_DIR}/qlui-fonts")
set(VL_QLUI_FONT_FILE "")
if(EXISTS "${VL_QLUI_FONT_SOURCE}")
    configure_file("${VL_QLUI_FONT_SOURCE}" "${VL_QLUI_FONT_BASE}/fonts/Inter/Inter.ttf" COPYONLY)
    set(VL_QLUI_FONT_FILE "${VL_QLUI_FONT_BASE}/fonts/Inter/Inter.ttf")
    list(APPEND VL_RESOURCES "${VL_QLUI_FONT_FILE}")
else()
    message(WARNING "Interface font ${VL_QLUI_FONT_SOURCE} not found (run tools/install-deps.sh); "
                    "the interface falls back to the default font.")
endif()

function(vl_qlui_add_resources target)
    qt_add_resources(${target} "${target}_qlui_icons"
        PREFIX "/"
        BASE "${VL_QLUI_APP_DIR}/resources"
        FILES ${VL_QLUI_ICON_FILES})
    if(VL_QLUI_FONT_FILE)
        qt_add_resources(${target} "${target}_qlui_fonts"
            PREFIX "/"
            BASE "${VL_QLUI_FONT_BASE}"
            FILES "${VL_QLUI_FONT_FILE}")
    endif()
endfunction()
