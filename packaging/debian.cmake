# Run by CPack on the staged files of the Debian package, before it packs them: Debian wants the
# manual pages and the changelog compressed, with gzip -9n so that no name or time gets in.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc_dir "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_VEMLO_CHANGELOG}" "${doc_dir}/changelog")
file(GLOB pages "${root}/share/man/man1/*.1")
foreach(file ${pages} "${doc_dir}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
