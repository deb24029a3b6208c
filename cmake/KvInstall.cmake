# Install rules: the core library (libKorvaneSoftwareSdk.so.1.3.0 with its soname link and the
# development link), the BLE bridge libraries beside it under the file names the core loads
# and the Bluetooth LE platform layer they link, the public headers, the Java class's jar with
# its sources jar and Javadoc, a
# CMake package (find_package(KorvaneSoftwareSdk CONFIG), target
# KorvaneSoftwareSdk::KorvaneSoftwareSdk) and a pkg-config file (KorvaneSoftwareSdk).
include(CMakePackageConfigHelpers)

set(KV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KorvaneSoftwareSdk)

install(TARGETS KorvaneSoftwareSdk EXPORT KorvaneSoftwareSdkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/include/korvane/kvIotSdk.h
    ${PROJECT_SOURCE_DIR}/include/korvane/kvIotSdkCodes.h
    ${PROJECT_SOURCE_DIR}/include/korvane/kvIotBle.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvane)

# The core loads a BLE bridge library from its own directory as <name>-<version>.dll; each
# library finds the platform layer beside itself.
set(KV_BLE_LIBRARIES_INSTALLED "")
foreach(kv_ble KorvaneSoftwareBleWin10 KorvaneSoftwareBleWin8)
  if(TARGET ${kv_ble})
    set_target_properties(${kv_ble} PROPERTIES
      OUTPUT_NAME ${kv_ble}-${PROJECT_VERSION} PREFIX "" SUFFIX ".dll")
    install(TARGETS ${kv_ble} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
    list(APPEND KV_BLE_LIBRARIES_INSTALLED ${kv_ble}-${PROJECT_VERSION}.dll)
  endif()
endforeach()
if(KV_BLE_LIBRARIES_INSTALLED)
  install(TARGETS kv_ble_platform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
endif()

set(KV_PACKAGE_JAR_LINE "")
set(KV_JAR_INSTALLED "")
set(KV_JAVA_DOCS_INSTALLED "")
if(TARGET korvane_sdk_jar)
  include(UseJava)
  install_jar(korvane_sdk_jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
  # Beside the jar: its sources (for an IDE) and the class's Javadoc.
  install(FILES ${KV_SDK_SOURCES_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
  install(DIRECTORY ${KV_SDK_JAVADOC} DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
  set(KV_JAR_INSTALLED ${CMAKE_INSTALL_DATADIR}/java/korvane-sdk.jar)
  set(KV_JAVA_DOCS_INSTALLED ${CMAKE_INSTALL_DATADIR}/java/korvane-sdk-sources.jar
    ${CMAKE_INSTALL_DATADIR}/java/korvane-sdk-javadoc/com/korvane/software/KorvaneSdk.html)
  set(KV_PACKAGE_JAR_LINE
    "set(KorvaneSoftwareSdk_JAR \"\${PACKAGE_PREFIX_DIR}/${KV_JAR_INSTALLED}\")")
endif()

# The simulated studio, an optional component that a plain install leaves out
# (cmake --install <build> --component studio): its libraries in lib/korvane-studio, under the
# file names of hidapi and of the Bluetooth LE platform layer, so that
# LD_LIBRARY_PATH=<prefix>/lib/korvane-studio puts them in place of the system's for a host that
# tries the SDK without hardware; the default scenario and the code table (the radio codes and
# the products a host loads) in share/korvane/studio.
if(TARGET kv_sim_studio)
  set(KV_STUDIO_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvane-studio)
  set(KV_STUDIO_DATADIR ${CMAKE_INSTALL_DATADIR}/korvane/studio)
  install(TARGETS kv_sim_studio kv_sim_hidapi kv_sim_bleplatform
    LIBRARY DESTINATION ${KV_STUDIO_LIBDIR} NAMELINK_SKIP COMPONENT studio EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/studio/default.scenario
      ${PROJECT_SOURCE_DIR}/studio/codes.properties
    DESTINATION ${KV_STUDIO_DATADIR} COMPONENT studio EXCLUDE_FROM_ALL)
elseif(PROJECT_IS_TOP_LEVEL)
  # A build of its own without the studio: asking for the component is an error, not an empty
  # install. (As a subdirectory the component name may be the other project's.)
  install(CODE "message(FATAL_ERROR \"The studio component is not in this build: \"
    \"${PROJECT_BINARY_DIR} was configured with KV_BUILD_SIM=OFF. Configure it with \"
    \"-DKV_BUILD_SIM=ON, build it, then install the component.\")"
    COMPONENT studio EXCLUDE_FROM_ALL)
endif()

# The CMake package, relocatable with the installed tree.
install(EXPORT KorvaneSoftwareSdkTargets NAMESPACE KorvaneSoftwareSdk::
  DESTINATION ${KV_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KorvaneSoftwareSdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdkConfig.cmake
  INSTALL_DESTINATION ${KV_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdkConfig.cmake
    ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdkConfigVersion.cmake
  DESTINATION ${KV_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own place, so the tree may be moved.
file(RELATIVE_PATH KV_PC_TO_PREFIX /kv/${CMAKE_INSTALL_LIBDIR}/pkgconfig /kv)
string(REGEX REPLACE "/$" "" KV_PC_TO_PREFIX "${KV_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/KorvaneSoftwareSdk.pc.in
  ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/KorvaneSoftwareSdk.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
