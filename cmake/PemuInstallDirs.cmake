# Run by the install before it puts anything down: notes in `record` the
# folders of `dirs` (absolute, parents first) that do not exist yet below
# `destdir` (empty: the root), and the missing folders leading to `prefix`, so
# that the uninstall removes the folders the install made, and no other. The
# folders are noted as the install manifest names its files: without the
# destdir, which the first line names ("root=<destdir>"). A folder noted by an
# earlier install into the same root stays noted while it exists (installing
# twice makes nothing, yet the first install's folders are still its own).
function(pemu_note_created_dirs record destdir prefix dirs)
  set(earlier "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    list(POP_FRONT earlier root)
    if(NOT root STREQUAL "root=${destdir}")
      set(earlier "")
    endif()
  endif()
  # The prefix's missing parents, outermost first.
  set(leading "")
  set(p "${prefix}")
  while(NOT EXISTS "${destdir}${p}" AND NOT p STREQUAL "/" AND NOT p STREQUAL "")
    list(PREPEND leading "${p}")
    get_filename_component(p "${p}" DIRECTORY)
  endwhile()
  set(made "")
  foreach(d ${leading} ${dirs})
    list(FIND earlier "${d}" noted)
    if(NOT EXISTS "${destdir}${d}" OR noted GREATER -1)
      list(APPEND made "${d}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made "\n" text)
  file(WRITE "${record}" "root=${destdir}\n${text}\n")
endfunction()
