/*
 * Declares the `update` command and ties its three subcommands to their handlers, which are
 * defined in UpdateRunCommand.cpp and SwapScriptCommand.cpp. The option lists are more than help
 * text, since Arguments parses the command line by them. An empty placeholder makes a switch, and
 * one with a space, such as "DEST SRC", makes an option that takes that many words and may repeat.
 * Rewording a placeholder can therefore change what is accepted.
 */
#include "Commands.h"

// Built once, on the first call, and valid until the program ends. The handlers spell the option
// names again as literals, so a rename has to be made in both places: has() just answers false for
// a name it does not know, and an optional setting would be ignored without an error.
const Subcommand& updateCommand() {
    static const Subcommand command{
        "update",
        "run update items as the launcher does; read album pictures; print the swap script",
        {{"run",
          "--items ITEMS.json --home DIR [--resource-path DIR] --category system|background "
          "[--update-key BASE64 [--update-serial N]]",
          "Fetches one category of an \"updates\" object into DIR as the launcher does and prints "
          "one JSON line per event; exits 1 when an item failed or the updates were refused.",
          {{"--items", "ITEMS.json",
            "an \"updates\" object, plain or signed ({\"signed\", \"signature\"})"},
           {"--home", "DIR", "the folder that stands for the launcher's folder"},
           {"--resource-path", "DIR", "the resource folder that a Path starting with $ names"},
           {"--category", "system|background", "which items to run (dtSystem or dtBackground)"},
           {"--update-key", "BASE64",
            "check as a keyed launcher does: only updates signed with this public key"},
           {"--update-serial", "N",
            "the Serial floor a launcher is packed with (`pack --update-serial`): older "
            "signed updates are refused"}},
          runUpdateRun},
         {"picture",
          "FILE.bmp",
          "Writes the file an album picture carries to standard output.",
          {},
          runUpdatePicture},
         {"swap-script",
          "--platform windows|posix --running P --old P --new P [--pair DEST SRC]... "
          "[--extract DIR] [--temp DIR] [--pid N] [--log FILE] [--build MD5]",
          "Prints the script a self-update would write to replace the launcher.",
          {{"--platform", "windows|posix", "a batch script or a /bin/sh script"},
           {"--running", "P", "the running launcher's file"},
           {"--old", "P", "the launcher file to replace"},
           {"--new", "P", "the fetched launcher"},
           {"--pair", "DEST SRC", "another file to put in place (may repeat)"},
           {"--extract", "DIR", "the folder the fetched archive was unpacked into"},
           {"--temp", "DIR", "the temporary folder the script lives in (default: the system's)"},
           {"--pid", "N", "the process the script waits for"},
           {"--log", "FILE",
            "where the script says why it gave up (default: self-update.log "
            "beside the run log)"},
           {"--build", "MD5",
            "the new launcher's digest, named in the log if it fails before its start-up "
            "check"}},
          runUpdateSwapScript}}};
    return command;
}
