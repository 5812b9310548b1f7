# Run after JUCE has written the LV2 bundle's TTL files: adds brakka.ttl, which
# declares what JUCE's generated metadata refers to without declaring, and links
# it from the manifest. Called with -DBUNDLE=... -DURI=... -DTEMPLATE=...
set(BRAKKA_LV2_URI "${URI}")
configure_file("${TEMPLATE}" "${BUNDLE}/brakka.ttl" @ONLY)
file(READ "${BUNDLE}/manifest.ttl" manifest)
if(NOT manifest MATCHES "brakka\\.ttl")
    file(APPEND "${BUNDLE}/manifest.ttl" "\n<${URI}>\n\trdfs:seeAlso <brakka.ttl> .\n")
endif()
