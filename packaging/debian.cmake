# Run by CPack on the staged files of the Debian package, before it packs them: Debian wants the
# manual pages and the changelog compressed, with gzip -9n so that no name or time gets in.
set(doc_dir "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_VEMLO_CHANGELOG}" "${doc_dir}/changelog")
file(GLOB pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/man1/*.1")
foreach(file ${pages} "${doc_dir}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
