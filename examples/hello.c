#include <stdio.h>
/* Greets each name given on the command line. */
int  main(int argc,char**argv){int i;
if(argc<2){puts("usage: hello NAME...");return 1;}
  for(i=1;i<argc;i++){printf("Hello, %s!\n",argv[i]);}
        return 0;}
