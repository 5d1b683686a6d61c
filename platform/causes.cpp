/*
 * Maps an errno value to a fixed French phrase through one switch; open_read_cause overrides a
 * single number and passes the rest on. Both return views of string literals, so nothing is
 * allocated.
 */
#include "platform/causes.h"

#include <cerrno>

#include "platform/files.h"

namespace platform {

// 0x82 e acute, 0x85 a grave, 0x8A e grave.
std::string_view french_cause(int error_number) {
  switch (error_number) {
    case EPERM: return "op\x82" "ration non permise";
    case ENOENT: return "fichier ou r\x82" "pertoire absent";
    case EIO: return "erreur du p\x82" "riph\x82" "rique";
    case EAGAIN: return "ressource temporairement indisponible";
    case ENOMEM: return "m\x82" "moire insuffisante";
    case EACCES: return "acc\x8A" "s refus\x82";
    case EBUSY: return "fichier occup\x82";
    case EEXIST: return "le fichier existe d\x82" "j\x85";
    case ENOTDIR: return "un \x82" "l\x82" "ment du chemin n'est pas un r\x82" "pertoire";
    case EISDIR: return "c'est un r\x82" "pertoire";
    case ENFILE: return "trop de fichiers ouverts";
    case EMFILE: return "trop de fichiers ouverts";
    case ETXTBSY: return "fichier occup\x82";
    case EFBIG: return "fichier trop grand";
    case ENOSPC: return "plus de place sur le disque";
    case EROFS: return "syst\x8A" "me de fichiers en lecture seule";
    case ENAMETOOLONG: return "nom de fichier trop long";
    case ELOOP: return "trop de liens symboliques";
    case EDQUOT: return "quota de disque d\x82" "pass\x82";
    // Not a system number: open_through_link in files.cpp sets it when a link and the file it
    // leads to have different owners.
    case foreign_link_error: return "lien symbolique d'un autre utilisateur";
    default: return "erreur syst\x8A" "me";
  }
}

std::string_view open_read_cause(int error_number) {
  // open_regular_file sets ENXIO itself for an entry neither regular nor a directory; french_cause
  // would give only its general text for it.
  return error_number == ENXIO ? "n'est pas un fichier ordinaire" : french_cause(error_number);
}

}  // namespace platform
