#pragma once
// AES decryption of the cipher fields of model packages and of the network
// descriptions some modules carry inside themselves.
//
// A cipher field is N >= 1 blocks of 16 bytes, each enciphered on its own
// (ECB), followed by the plaintext length L (4 bytes, little-endian, clear)
// with 16(N - 1) < L <= 16N.

#include <string>

namespace vorpa {

// Deciphers one field with a 16-, 24- or 32-byte key (AES-128/192/256).  On
// success *out holds *out_len = L bytes, malloc'ed (the caller frees them),
// and the result is 0; otherwise -1 and nothing is allocated.
int AES_DecryptWrapper(const unsigned char* cipher, unsigned cipher_len, const unsigned char* key,
                       unsigned key_len, unsigned char** out, unsigned* out_len);

// Deciphers an embedded description with AES-256; the key text is cut to 32
// characters or padded with 'W' up to 32.  Empty when deciphering fails.
std::string NetDecode(const std::string& cipher, const std::string& key);

}  // namespace vorpa
