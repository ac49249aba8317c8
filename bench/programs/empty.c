/* The bare start of a C program, the floor of first_answer.c: built with the
   same options, linked with nothing of its own. */
int main(void) {
    return 0;
}
