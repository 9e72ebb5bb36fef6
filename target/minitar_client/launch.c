/* The environment, the names' variables, the command line and the run of a
 * package (minitar_client.h). No shell is involved anywhere: variables are
 * replaced here and the program is executed directly. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "minitar_client.h"

/* A growing text. */
struct text {
    /* NULL until the first append, then ended by a zero byte that `length` does not count. */
    char* data;
    size_t length;
    size_t capacity;
    /* Once set, later appends do nothing, so callers can append freely and test the result once,
       in finish. */
    int failed;
};

static void append(struct text* t, const char* data, size_t length) {
    if (t->failed) return;
    if (t->length + length + 1 > t->capacity) {
        /* Doubles until the text and its final zero fit: 60 characters and 10 more need 71, so 64
           becomes 128. */
        size_t capacity = t->capacity ? t->capacity : 64;
        while (capacity < t->length + length + 1) capacity *= 2;
        char* grown = realloc(t->data, capacity);
        if (grown == NULL) {
            /* After a failed realloc the old block is still allocated; finish frees it. */
            t->failed = 1;
            return;
        }
        t->data = grown;
        t->capacity = capacity;
    }
    memcpy(t->data + t->length, data, length);
    t->length += length;
    t->data[t->length] = '\0';
}

static char* finish(struct text* t) {
    /* Appending nothing still allocates, so an empty text comes back as "" and NULL means out of
       memory. The caller frees the result. */
    append(t, "", 0);
    if (t->failed) {
        free(t->data);
        return NULL;
    }
    return t->data;
}

/* Plain ASCII ranges, so the locale has no say in what a variable name is. */
static int is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
static int is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

/* Replaces $NAME and ${NAME} by values from the environment in one pass; a "$" inside a value is
   not looked at again. Returns a new text for the caller to free, or NULL when out of memory. */
char* mc_expand(const char* text, enum mc_unset unset) {
    struct text out = {NULL, 0, 0, 0};
    const char* p = text;
    while (*p != '\0') {
        const char* dollar = strchr(p, '$');
        if (dollar == NULL) {
            append(&out, p, strlen(p));
            break;
        }
        append(&out, p, (size_t)(dollar - p));
        const char* name = dollar + 1;
        int braced = *name == '{';
        if (braced) ++name;
        const char* end = name;
        if (is_name_start(*end)) {
            while (is_name_char(*end)) ++end;
        }
        /* Holds for "$5", a "$" at the end, "${}" and "${A-b}"; the text after the "$" is then
           read as usual. */
        if (end == name || (braced && *end != '}')) {
            /* No reference: the "$" is an ordinary character. */
            append(&out, dollar, 1);
            p = dollar + 1;
            continue;
        }
        /* In "${HOME}/x", `end` is at the "}" and `after` at the "/", where reading goes on. */
        const char* after = braced ? end + 1 : end;
        char* variable = strndup(name, (size_t)(end - name));
        const char* value = variable != NULL ? getenv(variable) : NULL;
        free(variable);
        /* A variable set to an empty value counts as set: its reference disappears under either
           choice of `unset`. */
        if (value != NULL) {
            append(&out, value, strlen(value));
        } else if (unset == MC_UNSET_KEPT) {
            append(&out, dollar, (size_t)(after - dollar));
        }
        p = after;
    }
    return finish(&out);
}

char** mc_split_command_line(const char* line, size_t* count) {
    size_t capacity = 8;
    char** words = malloc(capacity * sizeof *words);
    if (words == NULL) return NULL;
    *count = 0;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        struct text word = {NULL, 0, 0, 0};
        int quoted = 0;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') {
                quoted = !quoted;
                ++p;
            } else if (*p == '\\' && p[1] != '\0') {
                append(&word, p + 1, 1);
                p += 2;
            } else {
                append(&word, p, 1);
                ++p;
            }
        }
        char* text = finish(&word);
        /* Room is kept for this word and the final NULL: with 8 places, the eighth word (count 7)
           makes 9 and doubles the array. A missing word takes the same way out as a failed
           realloc, which leaves `words` to be freed. */
        if (text == NULL || *count + 2 > capacity) {
            char** grown = text != NULL ? realloc(words, (capacity *= 2) * sizeof *words) : NULL;
            if (grown == NULL) {
                free(text);
                for (size_t i = 0; i < *count; ++i) free(words[i]);
                free(words);
                return NULL;
            }
            words = grown;
        }
        words[(*count)++] = text;
    }
    words[*count] = NULL;
    return words;
}

/* Pairs take effect in list order, so a value can refer to a variable set by an earlier pair. A
   NULL key ends the list. */
int mc_apply_environment(const struct mc_package* package) {
    for (const unsigned char* list = package->environment;;
         list = mc_next_pair(package->image, list)) {
        const char* key;
        const char* value;
        mc_read_pair(package->image, list, &key, &value);
        if (key == NULL) return 0;
        const char* name = key[0] == '=' ? key + 1 : key;
        if (name[0] == '\0' || strchr(name, '=') != NULL || value == NULL) {
            mc_error("damaged package: the environment key \"%s\" is no variable name", key);
            return 1;
        }
        /* "=NAME": a default, for a variable not set where the package runs. */
        if (key[0] == '=' && getenv(name) != NULL) continue;
        /* Expanded before the variable is set, so a PATH of "/opt/a/bin:$PATH" puts the new
           directory ahead of the old value. */
        char* expanded = mc_expand(value, MC_UNSET_EMPTY);
        if (expanded == NULL) {
            mc_error("out of memory");
            return 1;
        }
        /* An empty result removes the variable instead of setting it to nothing. */
        int result = expanded[0] == '\0' ? unsetenv(name) : setenv(name, expanded, 1);
        free(expanded);
        if (result != 0) {
            mc_error("cannot set %s: %s", name, strerror(errno));
            return 1;
        }
    }
}

/* Returns only on failure, since a successful execv replaces the process: 1 when the preparation
   fails, 127 when the program cannot be started. Variables are read at this point, so what
   mc_apply_environment sets counts only if it ran before. */
int mc_run(const struct mc_package* package) {
    char* directory = mc_expand(package->working_directory, MC_UNSET_KEPT);
    char* program = mc_expand(package->executable, MC_UNSET_KEPT);
    if (directory == NULL || program == NULL) {
        mc_error("out of memory");
        return 1;
    }
    /* An empty name keeps the current directory. */
    if (directory[0] != '\0' && chdir(directory) != 0) {
        mc_error("cannot enter the working directory %s: %s", directory, strerror(errno));
        return 1;
    }
    if (program[0] == '\0') {
        mc_error("the package names no program to run");
        return 1;
    }
    size_t count = 0;
    char** words = mc_split_command_line(package->command_line, &count);
    char** argv = words != NULL ? malloc((count + 2) * sizeof *argv) : NULL;
    if (argv == NULL) {
        mc_error("out of memory");
        return 1;
    }
    argv[0] = program;
    for (size_t i = 0; i < count; ++i) {
        /* Expanded after the split, so a value with blanks stays one argument: with HOME as "/a
           b", the word $HOME/x becomes "/a b/x". */
        argv[i + 1] = mc_expand(words[i], MC_UNSET_KEPT);
        if (argv[i + 1] == NULL) {
            mc_error("out of memory");
            return 1;
        }
    }
    argv[count + 1] = NULL;
    /* execv does not search PATH; a relative program name is looked up from the directory just
       entered. */
    execv(program, argv);
    mc_error("cannot run %s: %s", program, strerror(errno));
    return 127;
}
