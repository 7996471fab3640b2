# The group's identities that the build writes into the programs and their files, each a build
# setting, in this one place. Their defaults are placeholders on the example.org domain (the
# group has no domain yet): a release sets every one of them. The contacts' two addresses are
# checked against the closing message's room in contacts.cmake.

# The second address is also where bugs are reported.
set(CORVO_CONTACT_EMAIL_1 "apply@example.org" CACHE STRING
    "First contact e-mail address in the closing message")
set(CORVO_CONTACT_EMAIL_2 "corvo@example.org" CACHE STRING
    "Second contact e-mail address in the closing message")
set(CORVO_BUG_ADDRESS "corvo@example.org" CACHE STRING "Where --help says to report bugs")
# The home page, which --help names and the metainfo gives with its screenshots' addresses
# (<home page>screens/<screen>.png).
set(CORVO_HOME_PAGE "https://corvo.example.org/" CACHE STRING
    "The home page --help and the metainfo name, ending in /")
# The AppStream identifier, a reversed domain name: the metainfo's <id> and its file name.
set(CORVO_APP_ID "org.example.corvo" CACHE STRING
    "The AppStream identifier of the metainfo, a reversed domain name")
