#ifndef VQE_EFFECT_HANDLE_H
#define VQE_EFFECT_HANDLE_H
/* An effect handle: an opaque value the library hands out when it creates an
 * effect instance.  Its low 32 bits name the instance; 0 is never valid. */

typedef void* vqe_effect_handle_t;

#endif /* VQE_EFFECT_HANDLE_H */
