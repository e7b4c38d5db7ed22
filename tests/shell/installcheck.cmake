# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, its .desktop entry that opens package files, the "*.vdp" type.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
# Under the umask of a system with user private groups, which makes new files group-writable.
execute_process(COMMAND sh -c "umask 002 && exec \"$0\" --install \"$1\" --prefix \"$2\""
                        ${CMAKE_COMMAND} ${BUILD_DIR} ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(f bin/Verdano share/applications/verdano.desktop share/mime/packages/verdano-vdp.xml
          share/TALVIK/Verdano20/Settings/Verdano.xml bin/imports/libcontourfeed.so
          bin/imports/libpointfeed.so)
    if(NOT EXISTS ${prefix}/${f})
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
# The host loads no plug-in that others might write: the plug-ins and their folder are 755,
# built and installed, whatever the umask.
file(GLOB built_plugins ${BUILD_DIR}/imports/*.so)
file(GLOB installed_plugins ${prefix}/bin/imports/*.so)
foreach(f ${BUILD_DIR}/imports ${built_plugins} ${prefix}/bin/imports ${installed_plugins})
    execute_process(COMMAND stat -c %a ${f} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "755")
        message(FATAL_ERROR "mode ${mode}, not 755: ${f}")
    endif()
endforeach()
# The spelling dictionary goes where the program looks for it, when the build found one.
foreach(ext aff dic)
    if(EXISTS ${BUILD_DIR}/ru_RU.${ext} AND NOT EXISTS ${prefix}/bin/ru_RU.${ext})
        message(FATAL_ERROR "not installed: bin/ru_RU.${ext}")
    endif()
endforeach()
file(READ ${prefix}/share/applications/verdano.desktop desktop)
foreach(line "Exec=Verdano %f" "MimeType=application/x-verdano-package;" "Type=Application")
    string(FIND "${desktop}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks: ${line}")
    endif()
endforeach()
file(READ ${prefix}/share/mime/packages/verdano-vdp.xml mime)
foreach(part "type=\"application/x-verdano-package\"" "<glob pattern=\"*.vdp\"/>")
    string(FIND "${mime}" "${part}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the mime type lacks: ${part}")
    endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
