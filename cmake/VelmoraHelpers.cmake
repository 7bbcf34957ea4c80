# Shared build helpers.

# Warnings every target of ours compiles with.
function(vl_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# vl_add_gtest(<name> SOURCES ... LIBS ...)
# One GoogleTest executable whose cases are registered with CTest one by one.
# The executable runs with QT_QPA_PLATFORM=offscreen and a private HOME and
# XDG folders under the build tree, so that tests never touch the user's data,
# and with the local sync kept to loopback (VL_LOCAL_SYNC_NETWORK), so that no
# terminal a test starts announces itself on the machine's networks.
function(vl_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    vl_set_warnings(${name})
    set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
    # The discovery passes one label through; further labels are set on the discovered
    # tests by a script that runs after them.
    list(GET ARG_LABELS 0 first_label)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            LABELS "${first_label}"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VL_LOCAL_SYNC_NETWORK=loopback;HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;VL_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}")
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        vl_gtest_suite_labels(${name} "[^.]*" ${ARG_LABELS})
    endif()
endfunction()

# vl_gtest_test_properties(<target> TESTS <test>... PROPERTIES <name> <value>...)
# Sets CTest properties on the named discovered tests of <target> (they exist
# only once the discovery ran, so a script that runs after it sets them).
function(vl_gtest_test_properties target)
    cmake_parse_arguments(ARG "" "" "TESTS;PROPERTIES" ${ARGN})
    string(MD5 key "${ARG_TESTS}${ARG_PROPERTIES}")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties_${key}.cmake")
    list(JOIN ARG_PROPERTIES " " properties)
    set(body "set(lines)
if(EXISTS \"${CMAKE_CURRENT_BINARY_DIR}/${target}[1]_tests.cmake\")
    file(STRINGS \"${CMAKE_CURRENT_BINARY_DIR}/${target}[1]_tests.cmake\" lines REGEX \"^add_test\")
endif()
")
    foreach(test IN LISTS ARG_TESTS)
        string(APPEND body "if(lines MATCHES \"add_test\\\\(\\\\[=\\\\[${test}\\\\]=\\\\]\")
    set_tests_properties(\"${test}\" PROPERTIES ${properties})
endif()
")
    endforeach()
    file(WRITE "${script}" "${body}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# vl_gtest_run_serial(<target> <test>...)
# Runs the named discovered tests of <target> while no other test runs (CTest's
# RUN_SERIAL), for a test that shares something every process can reach, such
# as a terminal pair any process may open by its name.
function(vl_gtest_run_serial target)
    vl_gtest_test_properties(${target} TESTS ${ARGN} PROPERTIES RUN_SERIAL TRUE)
endfunction()

# vl_driver_target(<target>)
# Compile settings of every target of the driver libraries (the libraries, their
# tests and test programs): warnings, and with VL_SANITIZE the address and
# undefined-behaviour sanitizers, with the check of numbers converted to an
# integer type that cannot hold them (which "undefined" leaves out), or with
# VL_SANITIZE_THREAD the thread sanitizer, only these targets; the application
# is never built with them.
function(vl_driver_target target)
    vl_set_warnings(${target})
    if(VL_FUZZ)
        # clang's libFuzzer: coverage on every driver target, the fuzzer's main only in the
        # fuzz targets (vl_add_fuzzer).
        target_compile_options(${target} PRIVATE
            -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    elseif(VL_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined,float-cast-overflow)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
    elseif(VL_SANITIZE_THREAD)
        # Its warning about fences (in the standard library's and asio's headers) is no
        # finding of ours.
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
endfunction()

# vl_add_fuzzer(<name> CORPUS <folder> SOURCES ... LIBS ...)
# A libFuzzer target: with VL_FUZZ (the fuzz preset, clang) the fuzzer <name> itself; in every
# other tree with tests a replay program (<name>_replay, a plain main) and the CTest test
# <name>_corpus, label fuzz, which runs each input of the checked-in corpus through the
# target once, so that every input that ever crashed it stays mended.
function(vl_add_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(VL_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        vl_driver_target(${name})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    elseif(VL_BUILD_TESTS)
        add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
        target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
        vl_driver_target(${name}_replay)
        add_test(NAME ${name}_corpus COMMAND ${name}_replay ${ARG_CORPUS})
        set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz TIMEOUT 300
                             ENVIRONMENT "KMV10_AO_CONFIG=;RVK10_STAT_HOST=;RVK10_STAT_KEY=")
    endif()
endfunction()

# vl_qt_pch(<target> [<header>...])
# Precompiles the Qt headers that nearly every source of the application and
# its tests includes (and the extra headers given), so that each source does
# not parse them again.
function(vl_qt_pch target)
    target_precompile_headers(${target} PRIVATE
        <QByteArray> <QDateTime> <QFuture> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
        <QObject> <QSqlDatabase> <QSqlQuery> <QString> <QStringList> <QVariant> <QVariantMap> ${ARGN})
endfunction()

# vl_area_labels(<area folder> <out variable>)
# The CTest labels of a test area: the folder's name, then the words of the
# LABELS file in it, if any.
function(vl_area_labels dir out)
    get_filename_component(area "${dir}" NAME)
    set(labels ${area})
    if(EXISTS "${dir}/LABELS")
        file(STRINGS "${dir}/LABELS" extra)
        string(REPLACE " " ";" extra "${extra}")
        list(APPEND labels ${extra})
    endif()
    set(${out} ${labels} PARENT_SCOPE)
endfunction()

# vl_gtest_suite_labels(<target> <suite pattern> <label>...)
# The labels of the discovered tests of <target> whose suite (with the
# instantiation's prefix of a parameterised one) matches the regular
# expression <suite pattern> ("[^.]*": every test): the labels given, in
# place of those it had. The tests exist only once the discovery ran, so a
# script that runs after it sets them (the scripts run in the order of the
# calls).
function(vl_gtest_suite_labels target suite)
    string(MD5 key "${suite}")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels_${key}.cmake")
    file(WRITE "${script}" "
set(lines)
if(EXISTS \"${CMAKE_CURRENT_BINARY_DIR}/${target}[1]_tests.cmake\")
    file(STRINGS \"${CMAKE_CURRENT_BINARY_DIR}/${target}[1]_tests.cmake\" lines REGEX \"^add_test\\\\(\\\\[=\\\\[${suite}[.]\")
endif()
foreach(line IN LISTS lines)
    if(line MATCHES \"^add_test\\\\(\\\\[=\\\\[([^]]+)\\\\]=\\\\]\")
        set_tests_properties(\"\${CMAKE_MATCH_1}\" PROPERTIES LABELS \"${ARGN}\")
    endif()
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# vl_label_fault_suites(<prefix> <area>...)
# The cases of fiscal tasks under faults: the tests of the suites named
# "...Faults" in the areas' executables (<prefix>_<area>_tests) also carry the
# label "fiscal-faults", beside their area's.
function(vl_label_fault_suites prefix)
    foreach(area IN LISTS ARGN)
        set(target ${prefix}_${area}_tests)
        if(NOT TARGET ${target})
            continue()
        endif()
        vl_area_labels("${CMAKE_CURRENT_SOURCE_DIR}/${area}" labels)
        vl_gtest_suite_labels(${target} "[A-Za-z0-9_/]*Faults" ${labels} fiscal-faults)
    endforeach()
endfunction()

# vl_add_test_areas(<prefix> <support library>)
# One GoogleTest executable per folder below the current source folder
# (<folder>/*.cpp -> <prefix>_<folder>_tests), labelled with the folder's name;
# the folder "support" holds what they share and is skipped.
function(vl_add_test_areas prefix support)
    file(GLOB areas LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
    set(pch_owner "")
    foreach(dir IN LISTS areas)
        get_filename_component(area "${dir}" NAME)
        if(NOT IS_DIRECTORY "${dir}" OR area STREQUAL "support")
            continue()
        endif()
        file(GLOB area_sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
        if(NOT area_sources)
            continue()
        endif()
        vl_area_labels("${dir}" labels)
        vl_add_gtest(${prefix}_${area}_tests SOURCES ${area_sources} LIBS ${support} LABELS ${labels})
        # Unity batches: an area's sources share their heavy headers.
        set_target_properties(${prefix}_${area}_tests PROPERTIES AUTOMOC ON UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # In a batch every source is an included file, and GCC then takes a test
        # whose fixture lives in its source's anonymous namespace for a header's
        # type with internal linkage: one warning per test, none when the same
        # source compiles on its own.
        target_compile_options(${prefix}_${area}_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        # The areas compile with the same settings: the first one's precompiled
        # header serves them all.
        if(NOT pch_owner)
            vl_qt_pch(${prefix}_${area}_tests <gtest/gtest.h>)
            set(pch_owner ${prefix}_${area}_tests)
        else()
            target_precompile_headers(${prefix}_${area}_tests REUSE_FROM ${pch_owner})
        endif()
    endforeach()
endfunction()
