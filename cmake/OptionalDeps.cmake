# Keeps only the targets that exist: a module may lean on a sibling module that is not
# built yet in every checkout.
function(existing_targets out)
  set(found "")
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
