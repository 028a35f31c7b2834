# Checks that the README quotes every snippet file exactly as it is built and run (cmake -DDOC=... -DDIR=... -P).
file(READ "${DOC}" doc)
foreach(name host.c host.cpp host.py)
  file(READ "${DIR}/${name}" snippet)
  string(FIND "${doc}" "${snippet}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${DOC} does not quote ${name} as it stands; copy the file into the document again")
  endif()
endforeach()
