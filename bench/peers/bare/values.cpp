// Fixed values: this program is stamped by nothing.
extern const char version[] = "2.1.15", id[] = "00000000", date[] = "Thu Jan 01 00:00:00 1970";
