# Installs the build into a fresh prefix, checks the layout, and plays a headless minute with the
# installed game from another folder.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> [-DEMULATOR=<runner>] -P install_test.cmake
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()

set(id org.ironwake.Ironwake)
foreach(file
    bin/ironwake
    share/ironwake/scenes/scenes.json share/ironwake/templates/Battleship0.json
    share/ironwake/art/ui/logo.svg share/ironwake/anim/battleship.json share/ironwake/text/strings.json
    share/ironwake/sounds/fire.wav share/ironwake/fonts/fonts.json
    share/ironwake/fonts/ironwake-sans.ttf share/ironwake/fonts/LICENSE-wqy-microhei.txt
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/scalable/apps/${id}.svg share/icons/hicolor/256x256/apps/${id}.png
    share/man/man6/ironwake.6 share/doc/ironwake/LICENSE)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The PNG icon is square, 256 px a side: width and height follow the signature and IHDR header.
file(READ ${prefix}/share/icons/hicolor/256x256/apps/${id}.png size HEX OFFSET 16 LIMIT 8)
if(NOT size STREQUAL "0000010000000100")
  message(FATAL_ERROR "the icon is not 256 x 256 (IHDR size ${size})")
endif()
file(STRINGS ${prefix}/share/applications/${id}.desktop mobile REGEX "^X-Purism-FormFactor=Workstation;Mobile;$")
if(NOT mobile)
  message(FATAL_ERROR "the desktop entry does not mark the game as fit for phones")
endif()

file(MAKE_DIRECTORY ${WORK}/elsewhere)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=IRONWAKE_ASSETS --unset=IRONWAKE_PREFS
          ${EMULATOR} ${prefix}/bin/ironwake --headless --autopilot --seconds 60 --prefs ${WORK}/p.json
  WORKING_DIRECTORY ${WORK}/elsewhere
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the installed game failed: ${failed}")
endif()
if(NOT EXISTS ${WORK}/p.json)
  message(FATAL_ERROR "the installed game saved no progress")
endif()
file(REMOVE_RECURSE ${WORK})
