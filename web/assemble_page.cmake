# Makes the one-file page: the style, the page's script, and the module and
# the worker's script put in place of their markers in page.html.
# cmake -DPAGE=page.html -DSTYLE=page.css -DSCRIPT=page.bundle.js -DMODULE=module.js -DWORKER=worker.js -DOUT=page -P assemble_page.cmake
foreach(part PAGE STYLE SCRIPT MODULE WORKER)
  file(READ "${${part}}" ${part}_TEXT)
endforeach()
foreach(part STYLE SCRIPT MODULE WORKER)
  # An inline script or style ends at the first "</" of its closing tag.
  string(FIND "${${part}_TEXT}" "</script" at)
  string(FIND "${${part}_TEXT}" "</style" at_style)
  if(NOT at EQUAL -1 OR NOT at_style EQUAL -1)
    message(FATAL_ERROR "${${part}} holds a closing tag and cannot be inlined")
  endif()
  string(FIND "${PAGE_TEXT}" "/*${part}*/" marker)
  if(marker EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no marker /*${part}*/")
  endif()
  string(REPLACE "/*${part}*/" "${${part}_TEXT}" PAGE_TEXT "${PAGE_TEXT}")
endforeach()
file(WRITE "${OUT}" "${PAGE_TEXT}")
