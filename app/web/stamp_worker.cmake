# Writes the page's service worker (SOURCE) into PAGE, named after a hash of every file it caches.
set(hashes "")
foreach(file ${FILES})
  file(SHA256 ${PAGE}/${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 IRONWAKE_WEB_BUILD)
configure_file(${SOURCE} ${PAGE}/sw.js @ONLY)
