# The static Windows libraries do not name what they link themselves.
find_package(LibLZMA REQUIRED)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY
    INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY
    INTERFACE_LINK_LIBRARIES LibLZMA::LibLZMA ZLIB::ZLIB bcrypt)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY
    INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
